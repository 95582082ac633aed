/*
 * Implements the byte buffer, the BIFF record built on it, the in-memory buffer chain and the
 * record cutter. Every multi-byte append writes the lowest byte first. A biff_record starts with
 * its id and a zero length, and set_data_length fills in that length once the data is appended.
 * record_cutter holds a long record between cut and the following next calls, which hand out its
 * CONTINUE pieces. written_record_size computes the same total beforehand, so stream lengths can
 * be measured before writing.
 */
#include "vnl_recs.h"

#include "vnl_cfil.h"

#include <bit>
#include <cstring>

std::uint64_t written_record_size(std::uint64_t data_length)
{
    if (data_length == 0)
        return kRecordHeaderSize;
    // Ceiling division: 4500 data bytes make 3 pieces, 4512 bytes in all; exactly 2000 bytes make
    // one piece of 2004.
    const std::uint64_t pieces = (data_length + kMaxPieceData - 1) / kMaxPieceData;
    return data_length + kRecordHeaderSize * pieces;
}

void record_buffer::append_u16(std::uint16_t value)
{
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void record_buffer::append_u32(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
}

void record_buffer::append_double(double value)
{
    // bit_cast keeps the exact bit pattern, negative zero and NaN payloads included.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    append_u32(static_cast<std::uint32_t>(bits));
    append_u32(static_cast<std::uint32_t>(bits >> 32));
}

void record_buffer::append_bytes(const void* data, std::size_t count)
{
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), first, first + count);
}

int record_buffer::set_u16(std::size_t position, std::uint16_t value)
{
    // Each byte is stored only where it lies inside the data, and the buffer never grows. At the
    // last byte only the low byte is stored and -100 comes back.
    int written = 0;
    if (position < bytes_.size()) {
        bytes_[position] = static_cast<std::uint8_t>(value);
        ++written;
    }
    if (position + 1 < bytes_.size()) {
        bytes_[position + 1] = static_cast<std::uint8_t>(value >> 8);
        ++written;
    }
    return written == 2 ? 0 : -100;
}

std::uint16_t record_buffer::get_u16(std::size_t position) const
{
    const unsigned low = position < bytes_.size() ? bytes_[position] : 0;
    const unsigned high = position + 1 < bytes_.size() ? bytes_[position + 1] : 0;
    return static_cast<std::uint16_t>(low | high << 8);
}

biff_record::biff_record(std::uint16_t id, std::size_t expected_data)
{
    // Reserving the header plus the expected data avoids reallocation while the record fills. The
    // zero length is a placeholder.
    reserve(kRecordHeaderSize + expected_data);
    append_u16(id);
    append_u16(0);
}

void biff_record::set_data_length()
{
    // The length field is bytes 2 and 3 of the header.
    set_u16(2, static_cast<std::uint16_t>(data_length()));
}

void buffer_chain::append(std::unique_ptr<record_buffer> buffer)
{
    // The running total lets length() answer before any buffer is written.
    total_ += buffer->length();
    buffers_.push_back(std::move(buffer));
}

bool buffer_chain::write_to(output_file& out)
{
    for (const auto& buffer : buffers_)
        out.write_bytes(buffer->data(), buffer->length());
    return true;
}

std::unique_ptr<biff_record> record_cutter::cut(std::unique_ptr<biff_record> record)
{
    // A record that fits is returned whole and leaves the cutter's held record and offset as they
    // were.
    if (record->data_length() <= kMaxPieceData) {
        record->set_data_length();
        return record;
    }
    // The first piece keeps the record's own id. The whole record is held so next() can copy the
    // rest, starting at data offset 2000.
    auto first = std::make_unique<biff_record>(record->id(), kMaxPieceData);
    first->append_bytes(record->record_data(), kMaxPieceData);
    first->set_data_length();
    record_ = std::move(record);
    offset_ = kMaxPieceData;
    return first;
}

std::unique_ptr<biff_record> record_cutter::next()
{
    if (!record_)
        return nullptr;
    // Example: 4500 data bytes come out as 2000 from cut, then 2000 and 500 from next. The call
    // after that finds 0 left, drops the record and returns none.
    const std::uint32_t rest = record_->data_length() - offset_;
    if (rest == 0) {
        reset();
        return nullptr;
    }
    const std::uint32_t count = rest < kMaxPieceData ? rest : kMaxPieceData;
    auto piece = std::make_unique<biff_record>(kRecordContinue, count);
    piece->append_bytes(record_->record_data() + offset_, count);
    piece->set_data_length();
    offset_ += count;
    return piece;
}

void record_cutter::reset()
{
    record_.reset();
    offset_ = 0;
}
