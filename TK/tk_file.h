// tk_file: a named file read and written at explicit byte offsets.
//
// The object opens its stream when it is constructed and closes it when it
// ends; every operation seeks first, so the stream position is never
// relied on. Failures are tk_exception at level 1:
//   "Bad path or busy with another process"  a missing file opened to read
//   "Error opening file"                      the stream does not open
//   "Error reading from file"                 a failed seek or short read
//   "Cannot write into file"                  a short write
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern const char kFileBadPath[];
extern const char kFileCannotOpen[];
extern const char kFileCannotRead[];
extern const char kFileCannotWrite[];

class tk_file {
public:
    // Mode bits.
    static constexpr unsigned char kWrite = 1;   // opened for writing
    static constexpr unsigned char kCreate = 2;  // created or emptied

    tk_file(const tk_file&) = delete;
    tk_file& operator=(const tk_file&) = delete;
    virtual ~tk_file();

    virtual void get_at(std::uint64_t offset, void* buffer, std::size_t length) = 0;
    virtual std::uint8_t get_byte(std::uint64_t offset) = 0;
    virtual std::uint16_t get_word(std::uint64_t offset) = 0;
    virtual std::uint32_t get_dword(std::uint64_t offset) = 0;
    virtual void put_at(std::uint64_t offset, const void* data, std::size_t length) = 0;
    virtual std::uint64_t get_length() = 0;

    const std::string& name() const { return name_; }
    unsigned char mode() const { return mode_; }

protected:
    // name: made absolute; an empty name is an internal error. Unless the
    // mode writes, the file must exist.
    tk_file(const std::string& name, unsigned char mode);

    std::FILE* file_ = nullptr;

private:
    unsigned char mode_;
    std::string name_;
};
