/*
 * Test helpers that read back what the generator writes: little-endian readers, a hex printer in
 * the form of the tests' expected strings, a loop draining a workbook's Book stream, and a
 * splitter into records by their 4-byte headers that keeps each record's offset for picking out
 * one sheet. A small compound-file reader loads a whole file, builds the FAT from the sectors the
 * header and DIFAT chain list, collects the directory entries, and then returns a named stream by
 * following its FAT chain; load must run before stream.
 */
#include "wb_reader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace wbtest {

// Little-endian reads from raw bytes; the caller must have 2 or 4 bytes in place.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t u32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Two upper-case hex digits a byte with single spaces between; the four chars hold the two digits
// and the terminator.
std::string hex(const std::uint8_t* data, std::size_t length)
{
    std::string text;
    char two[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02X", data[i]);
        if (i > 0)
            text += ' ';
        text += two;
    }
    return text;
}

std::string hex(const record_buffer& buffer) { return hex(buffer.data(), buffer.length()); }

// Drains next_book_record and joins the records' bytes, headers included, as the Book stream holds
// them.
bytes book_stream(workbook& book)
{
    bytes stream;
    while (auto record = book.next_book_record())
        stream.insert(stream.end(), record->data(), record->data() + record->length());
    return stream;
}

// Walks the 4-byte headers, taking each data length from bytes 2 and 3; a tail shorter than a
// header is ignored, and CONTINUE pieces come out as records of their own.
std::vector<book_record> split_records(const bytes& stream)
{
    std::vector<book_record> records;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        const std::uint16_t length = u16(&stream[at + 2]);
        book_record r{u16(&stream[at]), bytes(stream.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                               stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + length)),
                      at};
        records.push_back(std::move(r));
        at += 4 + std::size_t{length};
    }
    return records;
}

// Skips records until one starts exactly at offset, then keeps records through the first EOF; when
// no record starts there the result is empty.
std::vector<book_record> sheet_records(const std::vector<book_record>& records, std::uint64_t offset)
{
    std::vector<book_record> result;
    bool inside = false;
    for (const book_record& r : records) {
        if (r.offset == offset)
            inside = true;
        if (!inside)
            continue;
        result.push_back(r);
        if (r.id == biff::kEof)
            break;
    }
    return result;
}

std::vector<std::uint16_t> ids(const std::vector<book_record>& records)
{
    std::vector<std::uint16_t> result;
    for (const book_record& r : records)
        result.push_back(r.id);
    return result;
}

bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The header gives the FAT sector count at 44, the first directory sector at 48, the first DIFAT
// sector at 68 and the DIFAT count at 72, with the first 109 FAT sector numbers from 76;
// 0xFFFFFFFE ends a chain.
std::string compound_reader::load(const std::string& path)
{
    file = read_file(path);
    if (file.size() < 512 || file.size() % 512 != 0)
        return "the file is not a whole number of sectors";
    const std::uint8_t* h = file.data();
    const std::uint32_t fat_count = u32(h + 44);
    std::uint32_t difat = u32(h + 68);
    for (std::uint32_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
        fat_sectors.push_back(u32(h + 76 + 4 * i));
    std::uint32_t difat_seen = 0;
    while (difat != 0xFFFFFFFE && fat_sectors.size() < fat_count) {
        // Sector n begins after the 512-byte header, at (n + 1) x 512, so n + 2 sectors' worth
        // must fit; counting against the header's figure stops a DIFAT chain that loops.
        if ((std::size_t{difat} + 2) * 512 > file.size() || ++difat_seen > u32(h + 72))
            return "a DIFAT sector lies outside the file or the chain is too long";
        const std::uint8_t* s = sector(difat);
        for (std::uint32_t i = 0; i < 127 && fat_sectors.size() < fat_count; ++i)
            fat_sectors.push_back(u32(s + 4 * i));
        // Each DIFAT sector lists 127 FAT sectors and keeps the next DIFAT sector in its last four
        // bytes.
        difat = u32(s + 508);
    }
    if (fat_sectors.size() != fat_count || difat_seen != u32(h + 72))
        return "the header and the DIFAT list another number of FAT sectors";
    for (const std::uint32_t f : fat_sectors) {
        if ((std::size_t{f} + 2) * 512 > file.size())
            return "a FAT sector lies outside the file";
        // Each FAT sector holds 128 entries, each giving the next sector in its chain.
        for (int i = 0; i < 128; ++i)
            fat.push_back(u32(sector(f) + 4 * i));
    }
    for (std::uint32_t d = u32(h + 48); d != 0xFFFFFFFE; d = fat.at(d)) {
        for (int k = 0; k < 4; ++k) {
            // Directory entries are 128 bytes, four a sector; the name is UTF-16 with its byte
            // size at 64 counting the terminator, and only the low byte of each character is kept.
            const std::uint8_t* e = sector(d) + 128 * k;
            entry en;
            const std::uint16_t name_size = u16(e + 64);
            for (int i = 0; i + 2 < name_size; i += 2)
                en.name += static_cast<char>(e[i]);
            en.type = e[66];
            en.colour = e[67];
            en.left = u32(e + 68);
            en.right = u32(e + 72);
            en.child = u32(e + 76);
            en.start = u32(e + 116);
            en.size = u32(e + 120);
            // Type 0 marks an unused entry.
            if (en.type != 0)
                entries.push_back(en);
        }
    }
    return "";
}

bytes compound_reader::stream(const std::string& name) const
{
    for (const entry& e : entries)
        if (e.name == name && e.type == 2) {
            bytes data;
            for (std::uint32_t s = e.start; s != 0xFFFFFFFE; s = fat.at(s))
                data.insert(data.end(), sector(s), sector(s) + 512);
            return data;
        }
    return {};
}

std::string temp_path(const std::string& name)
{
    // The process id keeps the files of test runs that share the temporary folder apart.
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

} // namespace wbtest
