// The OLE2 compound file (structured storage, version 3, 512-byte sectors)
// that holds the workbook's streams, written in one sequential pass.
//
// There is no mini stream: every stream is padded to a multiple of 512
// bytes and to at least the mini-stream cutoff of 4096 bytes, so that every
// stream lives in ordinary sectors. The file, sector by sector:
//
//   header (512 bytes, not numbered)
//   sectors 0 .. D-1        the streams, each in consecutive sectors
//   sectors D .. D+F-1      the allocation table (FAT), 128 entries a sector
//   sectors D+F .. D+F+X-1  DIFAT sectors, only when F > 109
//   sectors D+F+X ..        the directory, 4 entries of 128 bytes a sector
//
// The header lists the first 109 FAT sectors; each DIFAT sector lists 127
// more and ends with the number of the next DIFAT sector.
#pragma once

#include "vnl_recs.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t kSectorSize = 512;             // bytes
inline constexpr std::uint32_t kMiniStreamCutoff = 4096;      // bytes
inline constexpr std::uint32_t kFatEntriesPerSector = 128;
inline constexpr std::uint32_t kHeaderFatEntries = 109;
inline constexpr std::uint32_t kDifatEntriesPerSector = 127;  // plus the link to the next
inline constexpr std::uint32_t kDirectoryEntrySize = 128;     // bytes
inline constexpr std::uint32_t kMaxStreamName = 31;           // characters
// The largest padded stream whose size fits the directory's 32-bit field.
inline constexpr std::uint64_t kMaxStreamLength = 0xFFFFFE00; // bytes

// A file opened for binary output; writes little-endian values. Failures
// are remembered and reported by close().
class output_file {
public:
    output_file();
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // Creates or truncates the file; false when it cannot be opened.
    bool open(const std::string& path);
    // Writes through a copy of an open descriptor (a file its owner
    // created, written from its start); false when no copy can be made.
    bool open(int descriptor);
    void write_byte(std::uint8_t value);
    void write_u16(std::uint16_t value);
    void write_u32(std::uint32_t value);
    void write_bytes(const void* data, std::size_t count);
    void write_fill(std::uint8_t value, std::uint64_t count);
    // Bytes written since the file was opened.
    std::uint64_t position() const { return position_; }
    // Flushes and closes; true when every write and the close succeeded.
    bool close();

private:
    bool start(std::FILE* file);

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::uint64_t position_ = 0;
    bool failed_ = false;
};

// Where the sectors of a compound file go for D stream sectors and S
// directory sectors (see the picture above).
struct compound_layout {
    std::uint32_t stream_sectors = 0;    // D
    std::uint32_t fat_sectors = 0;       // F
    std::uint32_t difat_sectors = 0;     // X
    std::uint32_t directory_sectors = 0; // S
    std::uint32_t first_directory_sector() const { return stream_sectors + fat_sectors + difat_sectors; }
    std::uint64_t file_size() const;     // bytes, header included
};

// The smallest F with 128 F >= D + F + X + S, X being the DIFAT sectors
// needed for F FAT sectors.
compound_layout plan_compound_layout(std::uint32_t stream_sectors, std::uint32_t directory_sectors = 1);

// A stream's size padded as the file stores it: a multiple of 512 bytes,
// at least 4096.
std::uint64_t padded_stream_size(std::uint64_t length);

struct directory_entry {
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::string name;        // 8-bit characters
    std::uint8_t type = 2;   // 5 root, 2 stream
    std::uint8_t colour = 1; // 0 red, 1 black
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::uint32_t child = kNone;
    std::uint32_t start_sector = 0xFFFFFFFE;
    std::uint64_t size = 0;  // padded size of a stream; 0 for the root
    stream_source* data = nullptr;
};

class compound_file {
public:
    compound_file();

    // Adds a stream named by path directly under the root ("/Book"); the
    // source must outlive write(). False, and nothing added, when the path
    // names more than one level, the name is empty or longer than 31
    // characters, or the root already holds an entry of that name.
    bool add_stream(std::string_view path, stream_source& source);

    // Writes header, streams, FAT, DIFAT and directory to out. 0 when
    // written; -4 when a stream exceeds kMaxStreamLength (nothing written);
    // -5 when a source wrote another length than it announced.
    int write(output_file& out);

    // The entries as they are written: the root first, then the streams in
    // the order added, their links and colours set (for tests).
    const std::vector<directory_entry>& entries();

private:
    void link_tree();
    void write_header(output_file& out, const compound_layout& layout) const;
    void write_fat(output_file& out, const compound_layout& layout) const;
    void write_difat(output_file& out, const compound_layout& layout) const;
    void write_directory(output_file& out, const compound_layout& layout) const;

    std::vector<directory_entry> entries_;
};

// The 128 bytes of one directory entry.
void write_directory_entry(record_buffer& out, const directory_entry& entry);
