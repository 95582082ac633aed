// The record layer of the workbook writer: the byte buffer that records and
// stream pieces are built in, the BIFF record on top of it, the chain of
// buffers that forms a fixed stream, and the cutter that hands out long
// records as a first piece and CONTINUE pieces.
//
// A BIFF record is a 4-byte header (record id u16, data length u16) and its
// data, all little-endian:
//
//   +--------+--------+------------------------+
//   | id u16 | len u16| len data bytes          |
//   +--------+--------+------------------------+
//
// Records of kMaxPieceData data bytes or fewer are written whole. A longer
// record is written as its first kMaxPieceData bytes under its own id,
// followed by CONTINUE records (id 0x003C) of at most kMaxPieceData bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class output_file;

// The largest data part of one record as written; longer records are cut.
inline constexpr std::uint32_t kMaxPieceData = 2000; // bytes
inline constexpr std::uint16_t kRecordContinue = 0x003C;
inline constexpr std::uint32_t kRecordHeaderSize = 4; // bytes

// Bytes that a record of data_length data bytes takes in the stream, the
// headers of its CONTINUE pieces included (4 for a record without data).
std::uint64_t written_record_size(std::uint64_t data_length);

// A growable run of bytes with little-endian appends.
class record_buffer {
public:
    record_buffer() = default;
    virtual ~record_buffer() = default;
    record_buffer(const record_buffer&) = default;
    record_buffer& operator=(const record_buffer&) = default;
    record_buffer(record_buffer&&) noexcept = default;
    record_buffer& operator=(record_buffer&&) noexcept = default;

    void append_byte(std::uint8_t value) { bytes_.push_back(value); }
    void append_u16(std::uint16_t value);
    void append_u32(std::uint32_t value);
    // The value's IEEE 754 bits: the low 32 bits first, then the high ones.
    void append_double(double value);
    void append_bytes(const void* data, std::size_t count);
    void append_bytes(std::string_view text) { append_bytes(text.data(), text.size()); }
    void append_fill(std::uint8_t value, std::size_t count) { bytes_.insert(bytes_.end(), count, value); }
    void append(const record_buffer& other) { append_bytes(other.data(), other.length()); }

    // Writes the low byte when position lies inside the data and the high
    // byte when position + 1 does; 0 when both were written, else -100.
    int set_u16(std::size_t position, std::uint16_t value);
    // The u16 at position; bytes beyond the data read as 0.
    std::uint16_t get_u16(std::size_t position) const;

    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint32_t length() const { return static_cast<std::uint32_t>(bytes_.size()); }
    std::size_t capacity() const { return bytes_.capacity(); }
    void reserve(std::size_t count) { bytes_.reserve(count); }

private:
    std::vector<std::uint8_t> bytes_;
};

// A BIFF record: the header and the data in one buffer. The record
// functions append the data and then call set_data_length.
class biff_record : public record_buffer {
public:
    explicit biff_record(std::uint16_t id, std::size_t expected_data = 0);

    std::uint16_t id() const { return get_u16(0); }
    std::uint32_t data_length() const { return length() - kRecordHeaderSize; }
    const std::uint8_t* record_data() const { return data() + kRecordHeaderSize; }
    // Stores the data length in the header (its low 16 bits: records too
    // long for the field are cut before they are written).
    void set_data_length();
};

// Something a stream's bytes come from; its length is known before any of
// it is written.
class stream_source {
public:
    virtual ~stream_source() = default;
    virtual std::uint64_t length() = 0;
    // Writes exactly length() bytes; false when the source could not.
    virtual bool write_to(output_file& out) = 0;
};

// An ordered list of owned buffers forming a stream held in memory.
class buffer_chain : public stream_source {
public:
    void append(std::unique_ptr<record_buffer> buffer);
    std::uint64_t total_length() const { return total_; }
    const std::vector<std::unique_ptr<record_buffer>>& buffers() const { return buffers_; }

    std::uint64_t length() override { return total_; }
    bool write_to(output_file& out) override;

private:
    std::vector<std::unique_ptr<record_buffer>> buffers_;
    std::uint64_t total_ = 0;
};

// Hands out a record as it is written: whole, or as pieces.
//   record_cutter cutter;
//   auto first = cutter.cut(std::move(record));   // record or first piece
//   while (auto piece = cutter.next()) ...          // CONTINUE pieces
class record_cutter {
public:
    // The record itself when it needs no cutting, else its first piece;
    // the rest waits for next().
    std::unique_ptr<biff_record> cut(std::unique_ptr<biff_record> record);
    // The next CONTINUE piece of the record being cut, or none.
    std::unique_ptr<biff_record> next();
    // Forgets a record half handed out.
    void reset();

private:
    std::unique_ptr<biff_record> record_;
    std::uint32_t offset_ = 0; // data bytes already handed out
};
