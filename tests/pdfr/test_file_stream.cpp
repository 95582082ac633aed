// The document's file stream reads as the library's own file stream does,
// in larger pieces: the same bytes and positions for every way the library
// moves through a file.
#include "pdf_fstr.h"

#include <gtest/gtest.h>

#include <goo/GooString.h>
#include <goo/gfile.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a walk through a stream gives: every character read and every
// position asked, in order.
using trail = std::vector<long long>;

// Builds a file larger than the stream's block cache and runs the same steps through the library's
// FileStream and through pdf_file_stream, so that their trails can be compared.
class DocumentFileStream : public testing::Test {
protected:
    void SetUp() override
    {
        path_ = fs::temp_directory_path() / ("file_stream_" + std::to_string(::getpid()) + ".bin");
        // More blocks than our streams keep, and a piece, with bytes of
        // every value.
        std::string bytes;
        const int blocks = pdfr::pdf_file_stream::kCachedBlocks + 3;
        for (int i = 0; i < blocks * pdfr::pdf_file_stream::kFileStreamBuffer + 777; ++i)
            bytes += static_cast<char>((i * 131 + i / 256) % 256);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before any walk opens it.
        std::ofstream(path_, std::ios::binary) << bytes;
        size_ = static_cast<Goffset>(bytes.size());
    }
    void TearDown() override { fs::remove(path_); }

    // The walk through the library's stream and through ours.
    std::pair<trail, trail> walk(const std::function<void(BaseStream&, trail&)>& steps) const
    {
        // Each walk opens fresh streams, so no cached block or position carries over from an
        // earlier case.
        std::unique_ptr<GooFile> library_file = GooFile::open(path_.string());
        ::FileStream library(library_file.get(), 0, false, size_, Object(objNull));
        trail expected;
        steps(library, expected);

        std::shared_ptr<GooFile> file = GooFile::open(path_.string());
        pdfr::pdf_file_stream ours(file, std::make_shared<GooString>(path_.string()), file->size());
        trail got;
        steps(ours, got);
        return {expected, got};
    }

    // A read past the end records the end-of-file value from getChar and lookChar, so overruns are
    // compared too.
    static void read(Stream& s, int count, trail& t)
    {
        for (int i = 0; i < count; ++i)
            t.push_back(s.getChar());
        t.push_back(s.lookChar());
        t.push_back(s.getPos());
    }

    fs::path path_;
    Goffset size_ = 0;
};

TEST_F(DocumentFileStream, ReadsAsTheLibrarysFileStream)
{
    constexpr int kBuffer = pdfr::pdf_file_stream::kFileStreamBuffer;
    struct walk_case {
        const char* name;
        std::function<void(BaseStream&, trail&)> steps;
    };
    const walk_case cases[] = {
        {"the whole file and past its end",
         [&](BaseStream& s, trail& t) {
             s.reset();
             // Three reads past the end check that both streams keep returning end of file.
             read(s, static_cast<int>(size_) + 3, t);
             s.close();
         }},
        {"positions from the start and from the end",
         [&](BaseStream& s, trail& t) {
             // The offsets are as follows: kBuffer - 1 is the last byte of the first block, size_
             // - 2 makes the three reads cross the end, and size_ + 10 lies beyond it.
             for (const Goffset pos : {Goffset{0}, Goffset{kBuffer - 1}, Goffset{5000}, size_ - 2, size_ + 10}) {
                 s.setPos(pos);
                 read(s, 3, t);
             }
             for (const Goffset back : {Goffset{1}, Goffset{kBuffer + 3}, size_ + 5}) {
                 // A direction of -1 counts back from the end; size_ + 5 asks for a position
                 // before the file's start.
                 s.setPos(back, -1);
                 read(s, 4, t);
             }
         }},
        {"limited and open sub-streams, reset and closed",
         [&](BaseStream& s, trail& t) {
             for (const bool limited : {true, false}) {
                 // A start of kBuffer - 2 makes the sub-stream cross a block boundary. A start of
                 // size_ - 5 runs past the file's end, and 710 reads overshoot the length of 700.
                 for (const Goffset start : {Goffset{3}, Goffset{kBuffer - 2}, size_ - 5}) {
                     std::unique_ptr<Stream> sub(s.makeSubStream(start, limited, 700, Object(objNull)));
                     sub->reset();
                     read(*sub, 710, t);
                     sub->reset();
                     read(*sub, 2, t);
                     sub->close();
                 }
             }
         }},
        {"chunks read at once",
         [&](BaseStream& s, trail& t) {
             // A chunk of kBuffer + 50 bytes needs more than one block per call. With a length of
             // 2 * kBuffer, the third call gets only the remaining kBuffer - 100 bytes.
             std::unique_ptr<Stream> sub(s.makeSubStream(100, true, 2 * kBuffer, Object(objNull)));
             sub->reset();
             std::vector<unsigned char> chunk(kBuffer + 50);
             for (int i = 0; i < 3; ++i) {
                 const int got = sub->doGetChars(static_cast<int>(chunk.size()), chunk.data());
                 t.push_back(got);
                 // Only every 97th byte is sampled, to keep the trail short.
                 for (int k = 0; k < got; k += 97)
                     t.push_back(chunk[static_cast<std::size_t>(k)]);
                 t.push_back(sub->getPos());
             }
         }},
        {"sub-streams over every block, twice, more blocks than are kept",
         [&](BaseStream& s, trail& t) {
             for (int round = 0; round < 2; ++round) {
                 // A step of kBuffer - 300 moves each start across blocks, so some 600-byte reads
                 // straddle two. The second round, shifted by 11, comes back after older blocks
                 // have left the cache.
                 for (Goffset start = 11 * round; start < size_; start += kBuffer - 300) {
                     std::unique_ptr<Stream> sub(s.makeSubStream(start, true, 600, Object(objNull)));
                     sub->reset();
                     read(*sub, 601, t);
                     sub->close();
                 }
             }
         }},
        {"a moved start and a copy",
         [&](BaseStream& s, trail& t) {
             s.reset();
             read(s, 10, t);
             // The library resets the stream after moving its start.
             s.moveStart(7);
             t.push_back(s.getStart());
             s.reset();
             read(s, 5, t);
             // The copy is read after a moved start, so the trail shows whether it keeps that
             // start and length.
             std::unique_ptr<BaseStream> copy(s.copy());
             copy->reset();
             read(*copy, 20, t);
             t.push_back(copy->getLength());
         }},
    };
    for (const walk_case& c : cases) {
        const auto [expected, got] = walk(c.steps);
        // The message names the case whose trails differ.
        EXPECT_EQ(got, expected) << c.name;
    }
}

}  // namespace
