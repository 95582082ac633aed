// pdf_file_stream: the PDF file as the library reads it, like its own file
// stream but through a larger buffer.
//
// The library's file stream reads 256 bytes a system call; every object
// fetched and every content stream drawn starts a stream of its own on the
// file, and a page is drawn twice, so a run reads the same bytes in tens
// of thousands of calls. This stream behaves as that one does (the same
// positions, limits, resets and sub-streams, the same bytes) but reads
// kFileStreamBuffer bytes a call, into a buffer it allocates when it first
// reads. Sub-streams and copies share the open file, which closes with the
// last of them.
#pragma once

// The library defines its streams through its objects header.
#include <poppler/Object.h>
#include <poppler/Stream.h>

#include <memory>

class GooFile;
class GooString;

namespace pdfr {

class pdf_file_stream : public BaseStream {
public:
    static constexpr int kFileStreamBuffer = 4096;  // bytes read a call

    // The stream of the whole file.
    pdf_file_stream(std::shared_ptr<GooFile> file, std::shared_ptr<GooString> name, Goffset file_length);
    ~pdf_file_stream() override;

    BaseStream* copy() override;
    Stream* makeSubStream(Goffset start, bool limited, Goffset stream_length, Object&& stream_dict) override;
    StreamKind getKind() const override { return strWeird; }
    void reset() override;
    void close() override;
    int getChar() override { return (next_ >= end_ && !fill()) ? EOF : (*next_++ & 0xff); }
    int lookChar() override { return (next_ >= end_ && !fill()) ? EOF : (*next_ & 0xff); }
    Goffset getPos() override { return buffer_pos_ + (next_ - buffer_.get()); }
    void setPos(Goffset pos, int dir = 0) override;
    Goffset getStart() override { return start_; }
    void moveStart(Goffset delta) override;
    GooString* getFileName() override { return name_.get(); }

    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }

private:
    pdf_file_stream(std::shared_ptr<GooFile> file, std::shared_ptr<GooString> name, Goffset start, bool limited,
                    Goffset stream_length, Object&& stream_dict);

    bool fill();
    bool hasGetChars() override { return true; }
    int getChars(int count, unsigned char* buffer) override;
    // Forgets what the buffer holds.
    void empty() { next_ = end_ = buffer_.get(); }

    std::shared_ptr<GooFile> file_;
    std::shared_ptr<GooString> name_;
    Goffset offset_;  // where the next read starts
    Goffset start_;
    bool limited_;
    std::unique_ptr<char[]> buffer_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    Goffset buffer_pos_;  // the file position of the buffer's first byte
    Goffset saved_offset_ = 0;
    bool saved_ = false;
};

}  // namespace pdfr
