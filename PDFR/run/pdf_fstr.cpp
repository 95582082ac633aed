#include "pdf_fstr.h"

#include <goo/GooString.h>
#include <goo/gfile.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace pdfr {

pdf_file_stream::pdf_file_stream(std::shared_ptr<GooFile> file, std::shared_ptr<GooString> name, Goffset file_length)
    : pdf_file_stream(std::move(file), std::move(name), 0, false, file_length, Object(objNull))
{
}

pdf_file_stream::pdf_file_stream(std::shared_ptr<GooFile> file, std::shared_ptr<GooString> name, Goffset start,
                                 bool limited, Goffset stream_length, Object&& stream_dict)
    : BaseStream(std::move(stream_dict), stream_length),
      file_(std::move(file)),
      name_(std::move(name)),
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
    return new pdf_file_stream(file_, name_, start_, limited_, length, dict.copy());
}

Stream* pdf_file_stream::makeSubStream(Goffset start, bool limited, Goffset length_of_sub, Object&& sub_dict)
{
    return new pdf_file_stream(file_, name_, start, limited, length_of_sub, std::move(sub_dict));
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
    if (!buffer_) {
        buffer_ = std::make_unique<char[]>(kFileStreamBuffer);
        empty();
    }
    buffer_pos_ += end_ - buffer_.get();
    empty();
    if (limited_ && buffer_pos_ >= start_ + length)
        return false;
    // Up to the next multiple of the buffer's size, and no further than
    // the stream's end.
    Goffset wanted = kFileStreamBuffer - buffer_pos_ % kFileStreamBuffer;
    if (limited_)
        wanted = std::min(wanted, start_ + length - buffer_pos_);
    const int got = file_->read(buffer_.get(), static_cast<int>(wanted), offset_);
    if (got == -1)
        return false;
    offset_ += got;
    end_ = buffer_.get() + got;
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
