#include "pdf_fstr.h"

#include <goo/GooString.h>
#include <goo/gfile.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace pdfr {

// The blocks of one file last read, shared by its streams. A block is read
// whole (shorter at the file's end) and stays as long as a stream reads in
// it, also once the cache has let it go.
class pdf_file_blocks {
public:
    struct block {
        Goffset number = 0;
        int size = 0;  // bytes the file has in it
        char bytes[pdf_file_stream::kFileStreamBuffer];
    };

    explicit pdf_file_blocks(std::shared_ptr<GooFile> file) : file_(std::move(file)) {}

    // The block of that number; null when the file cannot be read there.
    // A block read goes in the place of the one used least often since it
    // came (the one used longest ago among those): the blocks a document
    // reads on every page stay, and the many read once take turns.
    std::shared_ptr<const block> get(Goffset number)
    {
        ++uses_;
        entry* weakest = nullptr;
        for (entry& e : entries_) {
            if (e.held != nullptr && e.held->number == number) {
                ++e.count;
                e.last_use = uses_;
                return e.held;
            }
            if (weakest == nullptr || e.count < weakest->count ||
                (e.count == weakest->count && e.last_use < weakest->last_use))
                weakest = &e;
        }
        auto read = std::make_shared<block>();
        read->number = number;
        read->size = file_->read(read->bytes, pdf_file_stream::kFileStreamBuffer,
                                 number * pdf_file_stream::kFileStreamBuffer);
        if (read->size < 0)
            return nullptr;
        *weakest = entry{read, 1, uses_};
        return read;
    }

private:
    struct entry {
        std::shared_ptr<const block> held;
        std::uint64_t count = 0;  // uses since it came
        std::uint64_t last_use = 0;
    };

    std::shared_ptr<GooFile> file_;
    std::array<entry, pdf_file_stream::kCachedBlocks> entries_;
    std::uint64_t uses_ = 0;
};

pdf_file_stream::pdf_file_stream(std::shared_ptr<GooFile> file, std::shared_ptr<GooString> name, Goffset file_length)
    : pdf_file_stream(file, std::move(name), std::make_shared<pdf_file_blocks>(file), 0, false, file_length,
                      Object(objNull))
{
}

pdf_file_stream::pdf_file_stream(std::shared_ptr<GooFile> file, std::shared_ptr<GooString> name,
                                 std::shared_ptr<pdf_file_blocks> blocks, Goffset start, bool limited,
                                 Goffset stream_length, Object&& stream_dict)
    : BaseStream(std::move(stream_dict), stream_length),
      file_(std::move(file)),
      name_(std::move(name)),
      blocks_(std::move(blocks)),
      offset_(start),
      start_(start),
      limited_(limited),
      buffer_pos_(start)
{
}

pdf_file_stream::~pdf_file_stream()
{
    close();
}

BaseStream* pdf_file_stream::copy()
{
    return new pdf_file_stream(file_, name_, blocks_, start_, limited_, length, dict.copy());
}

Stream* pdf_file_stream::makeSubStream(Goffset start, bool limited, Goffset length_of_sub, Object&& sub_dict)
{
    return new pdf_file_stream(file_, name_, blocks_, start, limited, length_of_sub, std::move(sub_dict));
}

void pdf_file_stream::reset()
{
    saved_offset_ = offset_;
    offset_ = start_;
    saved_ = true;
    empty();
    buffer_pos_ = start_;
}

void pdf_file_stream::close()
{
    if (saved_) {
        offset_ = saved_offset_;
        saved_ = false;
    }
}

bool pdf_file_stream::fill()
{
    buffer_pos_ += end_ - base_;
    empty();
    if (limited_ && buffer_pos_ >= start_ + length)
        return false;
    // Up to the next multiple of the buffer's size, and no further than
    // the stream's end.
    Goffset wanted = kFileStreamBuffer - buffer_pos_ % kFileStreamBuffer;
    if (limited_)
        wanted = std::min(wanted, start_ + length - buffer_pos_);
    // The bytes are read from offset_, which is buffer_pos_ but after a
    // close that restored an earlier position.
    const Goffset within = offset_ % kFileStreamBuffer;
    int got = 0;
    if (within + wanted <= kFileStreamBuffer) {
        std::shared_ptr<const pdf_file_blocks::block> found = blocks_->get(offset_ / kFileStreamBuffer);
        if (found == nullptr)
            return false;
        got = static_cast<int>(std::clamp<Goffset>(found->size - within, 0, wanted));
        base_ = found->bytes + within;
        held_ = std::move(found);
    } else {
        if (!buffer_)
            buffer_ = std::make_unique<char[]>(kFileStreamBuffer);
        got = file_->read(buffer_.get(), static_cast<int>(wanted), offset_);
        if (got == -1)
            return false;
        base_ = buffer_.get();
    }
    offset_ += got;
    next_ = base_;
    end_ = base_ + got;
    return next_ < end_;
}

void pdf_file_stream::setPos(Goffset pos, int dir)
{
    if (dir >= 0) {
        offset_ = buffer_pos_ = pos;
    } else {
        const Goffset size = file_->size();
        pos = std::min(pos, size);
        offset_ = buffer_pos_ = size - pos;
    }
    empty();
}

void pdf_file_stream::moveStart(Goffset delta)
{
    // The next read starts at the new start. (The library's own stream
    // reads on from where its last read ended, which depends on the size
    // of its buffer; the library resets or positions the stream before it
    // reads again.)
    start_ += delta;
    empty();
    offset_ = buffer_pos_ = start_;
}

int pdf_file_stream::getChars(int count, unsigned char* buffer)
{
    int done = 0;
    while (done < count) {
        if (next_ >= end_ && !fill())
            break;
        const int piece = std::min(static_cast<int>(end_ - next_), count - done);
        std::memcpy(buffer + done, next_, static_cast<std::size_t>(piece));
        next_ += piece;
        done += piece;
    }
    return done;
}

}  // namespace pdfr
