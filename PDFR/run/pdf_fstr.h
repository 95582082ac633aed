// pdf_file_stream: the PDF file as the library reads it, like its own file
// stream but through a larger buffer.
//
// The library's file stream reads 256 bytes a system call; every object
// fetched and every content stream drawn starts a stream of its own on the
// file, and a page is drawn twice, so a run reads the same bytes in tens
// of thousands of calls. This stream behaves as that one does (the same
// positions, limits, resets and sub-streams, the same bytes) but reads
// kFileStreamBuffer bytes a call. Sub-streams and copies share the open
// file, which closes with the last of them, and kCachedBlocks blocks of it
// (kFileStreamBuffer bytes each, at multiples of that size), the ones read
// most: a page's objects are fetched again for each of its passes and
// every page fetches the same shared resources, so most reads find their
// block already in memory. A read that would cross a block's
// end (after a close restored an earlier position) goes to the file into
// the stream's own buffer, allocated when first needed.
#pragma once

// The library defines its streams through its objects header.
#include <poppler/Object.h>
#include <poppler/Stream.h>

#include <memory>

class GooFile;
class GooString;

namespace pdfr {

class pdf_file_blocks;

class pdf_file_stream : public BaseStream {
public:
    static constexpr int kFileStreamBuffer = 4096;  // bytes read a call
    // Blocks of the file kept, the ones used most: the cross-reference and
    // shared resources a document reads for every page fit in a few.
    static constexpr int kCachedBlocks = 16;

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
    Goffset getPos() override { return buffer_pos_ + (next_ - base_); }
    void setPos(Goffset pos, int dir = 0) override;
    Goffset getStart() override { return start_; }
    void moveStart(Goffset delta) override;
    GooString* getFileName() override { return name_.get(); }

    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }

private:
    pdf_file_stream(std::shared_ptr<GooFile> file, std::shared_ptr<GooString> name,
                    std::shared_ptr<pdf_file_blocks> blocks, Goffset start, bool limited, Goffset stream_length,
                    Object&& stream_dict);

    bool fill();
    bool hasGetChars() override { return true; }
    int getChars(int count, unsigned char* buffer) override;
    // Forgets what the buffer holds.
    void empty() { next_ = end_ = base_; }

    std::shared_ptr<GooFile> file_;
    std::shared_ptr<GooString> name_;
    std::shared_ptr<pdf_file_blocks> blocks_;
    Goffset offset_;  // where the next read starts
    Goffset start_;
    bool limited_;
    std::shared_ptr<const void> held_;  // the cached block the stream reads in
    std::unique_ptr<char[]> buffer_;     // for a read across a block's end
    const char* base_ = nullptr;         // where buffer_pos_ lies in memory
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    Goffset buffer_pos_;  // the file position of the buffer's first byte
    Goffset saved_offset_ = 0;
    bool saved_ = false;
};

}  // namespace pdfr
