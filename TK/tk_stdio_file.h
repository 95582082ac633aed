// tk_stdio_file: tk_file over the C library's buffered streams.
//
//   mode bits          stream
//   kWrite | kCreate   "w+b"  created or emptied, read and write
//   kWrite             "r+b"  an existing file, read and write
//   otherwise          "rb"   read only
//   a descriptor       "r+b"  over a copy of it, read and write
//
// Words and double words are read least significant byte first. A write
// beyond the end pads the gap with zero bytes. A transfer of length 0
// counts as a failed one.
#pragma once

#include "tk_file.h"

// An open descriptor handed to a file object (kept apart from the mode
// bits, which are small integers too).
struct tk_open_descriptor {
    int value;
};

class tk_stdio_file : public tk_file {
public:
    tk_stdio_file(const std::string& name, unsigned char mode);
    // Reads and writes through a copy of an open descriptor: a file its
    // owner created (a staged temporary), never opened by name. `name` is
    // the one the messages give.
    tk_stdio_file(const std::string& name, tk_open_descriptor descriptor);

    void get_at(std::uint64_t offset, void* buffer, std::size_t length) override;
    std::uint8_t get_byte(std::uint64_t offset) override;
    std::uint16_t get_word(std::uint64_t offset) override;
    std::uint32_t get_dword(std::uint64_t offset) override;
    void put_at(std::uint64_t offset, const void* data, std::size_t length) override;
    std::uint64_t get_length() override;

private:
    void seek(std::uint64_t offset, int whence);
    std::uint32_t get_le(std::uint64_t offset, std::size_t length);
};
