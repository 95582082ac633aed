// Helpers of the workbook writer's tests: the Book stream as records, a
// small compound-file reader, and hex text for comparing bytes.
#pragma once

#include "vnl_book.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wbtest {

using bytes = std::vector<std::uint8_t>;

std::uint16_t u16(const std::uint8_t* p);
std::uint32_t u32(const std::uint8_t* p);

// "09 08 08 00": upper-case hex, one space between bytes.
std::string hex(const std::uint8_t* data, std::size_t length);
std::string hex(const record_buffer& buffer);

struct book_record {
    std::uint16_t id;
    bytes data;
    std::uint64_t offset; // of the header in the stream
};

// The workbook's Book stream, from its generator.
bytes book_stream(workbook& book);
// The records of a stream, as framed (CONTINUE pieces stay pieces).
std::vector<book_record> split_records(const bytes& stream);
// The records of the sheet starting at offset, up to its EOF.
std::vector<book_record> sheet_records(const std::vector<book_record>& records, std::uint64_t offset);
std::vector<std::uint16_t> ids(const std::vector<book_record>& records);

// A compound file read back the way a reader reads it: the header, the
// FAT gathered through the header and the DIFAT chain, the directory.
struct compound_reader {
    bytes file;
    std::vector<std::uint32_t> fat_sectors; // as listed by header and DIFAT
    std::vector<std::uint32_t> fat;         // every FAT entry
    struct entry {
        std::string name;
        std::uint8_t type, colour;
        std::uint32_t left, right, child, start, size;
    };
    std::vector<entry> entries;

    // Empty when the file was read; else what is wrong with it.
    std::string load(const std::string& path);
    // The stream's bytes along its FAT chain (its padded size).
    bytes stream(const std::string& name) const;
    const std::uint8_t* sector(std::uint32_t n) const { return file.data() + 512 * (std::size_t{n} + 1); }
};

std::string temp_path(const std::string& name);

// Names parameterised tests after their case's name field.
template <class Case>
std::string by_name(const testing::TestParamInfo<Case>& param_info)
{
    return param_info.param.name;
}
bytes read_file(const std::string& path);

} // namespace wbtest
