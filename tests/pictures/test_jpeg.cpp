/*
 * Tests write_jpeg, which compresses an RGB raster with a given maxval into an open FILE and
 * returns 0 or -1. compress writes into a tmpfile and returns its bytes. decode reads them back
 * through libjpeg with a setjmp/longjmp error handler, so a bad stream fails the test instead of
 * ending the process. header_segments splits out the marker segments up to SOS so the header can
 * be inspected. The tests cover decoded pixels against the raster, the fixed header settings, a
 * failed write reported through the message, rows read at a stride, and refusal of unusable
 * arguments with a message and a silent stderr.
 */
#include "jpeg_wr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Samples at this maxval go to the library as they are; the other maxvals used below go through a
// rescale.
constexpr int kMaxval = 255;

// JPEG marker codes (the byte after 0xFF).
constexpr unsigned char kSOI = 0xD8;
constexpr unsigned char kSOS = 0xDA;
constexpr unsigned char kAPP0 = 0xE0;
constexpr unsigned char kDQT = 0xDB;
constexpr unsigned char kDHT = 0xC4;
constexpr unsigned char kSOF0 = 0xC0;  // baseline
constexpr unsigned char kCOM = 0xFE;

// Lets File close its stream on every return path, including an early exit from an ASSERT.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Compresses into a temporary file and returns its bytes.
Bytes compress(int width, int height, int maxval, const Bytes& raster,
               std::string* message = nullptr)
{
    // tmpfile gives an unnamed file that is removed when closed, so no cleanup is needed.
    File file(std::tmpfile());
    EXPECT_NE(file, nullptr);
    if (!file)
        return {};
    // 0 means success; message, when given, receives the cause of a failure.
    EXPECT_EQ(write_jpeg(width, height, maxval, kRawRgbFormat, raster.data(), file.get(), message),
              0);
    // The stream sits at the end after the write, so without the rewind fgetc would read nothing.
    std::rewind(file.get());
    Bytes bytes;
    for (int c; (c = std::fgetc(file.get())) != EOF;)
        bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

struct Decoded {
    int width = 0;
    int height = 0;
    int components = 0;
    Bytes pixels;  // packed rows
};

struct DecodeErrors {
    // std must stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, and
    // decode_error_exit casts that pointer to the whole struct to reach escape.
    jpeg_error_mgr std;
    std::jmp_buf escape;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to the setjmp in
// decode_into.
void decode_error_exit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<DecodeErrors*>(cinfo->err)->escape, 1);
}

// Decodes into out; false when libjpeg rejects the data. No object with a
// destructor is created between setjmp and the library calls.
bool decode_into(const Bytes& jpeg, Decoded& out)
{
    jpeg_decompress_struct cinfo{};
    DecodeErrors errors{};
    cinfo.err = jpeg_std_error(&errors.std);
    errors.std.error_exit = decode_error_exit;
    // setjmp returns nonzero only when decode_error_exit jumps back here; the decompress object is
    // then destroyed, as it is after success.
    if (setjmp(errors.escape) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The source reads straight from the vector, so jpeg must outlive the decompress object.
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const std::size_t row_length =
        static_cast<std::size_t>(cinfo.output_width) * static_cast<std::size_t>(cinfo.output_components);
    // Scanlines are read only if the caller's buffer matches the decoded size; otherwise only the
    // dimensions are filled in, and the caller's checks on width and height show the mismatch.
    if (out.pixels.size() == row_length * cinfo.output_height) {
        while (cinfo.output_scanline < cinfo.output_height) {
            // Each scanline goes straight to its place in the packed buffer, one row per call.
            JSAMPROW row = out.pixels.data() + row_length * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.components = cinfo.output_components;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// The caller sizes the buffer from the expected picture; a size mismatch
// leaves the pixels out and shows in the dimensions.
Decoded decode(const Bytes& jpeg, std::size_t expected_bytes)
{
    Decoded decoded;
    // For example, a 3 × 2 RGB picture needs 18 bytes.
    decoded.pixels.resize(expected_bytes);
    EXPECT_TRUE(decode_into(jpeg, decoded)) << "libjpeg rejects the output";
    return decoded;
}

struct Segment {
    unsigned char marker;
    Bytes payload;  // without the length field
};

// The marker segments from SOI up to and including SOS.
std::vector<Segment> header_segments(const Bytes& jpeg)
{
    std::vector<Segment> segments;
    // Data that does not start with 0xFF and SOI gives no segments, which then fails the size
    // check in the header test.
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != kSOI)
        return segments;
    segments.push_back({kSOI, {}});
    std::size_t at = 2;
    // Stops at the first byte that is not 0xFF, at a length below 2, or at a segment that would
    // run past the end.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const unsigned char marker = jpeg[at + 1];
        // The length is big-endian and counts its own two bytes, so the payload runs from at + 4
        // up to at + 2 + length.
        const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size())
            break;
        segments.push_back({marker, Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                          jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))});
        // Stops at SOS because entropy-coded data follows it, and that data has no length field to
        // step over.
        if (marker == kSOS)
            break;
        at += 2 + length;
    }
    return segments;
}

struct DecodeCase {
    const char* name;
    int width;
    int height;
    int maxval;
    Bytes raster;
    Bytes expected;  // decoded RGB
    int tolerance;   // levels per sample
};

// Grey rasters have no chroma, so the 2x2 chroma subsampling cannot blur
// neighbours into each other; colour order is checked on single pixels.
TEST(JpegWriter, DecodesToTheRaster)
{
    // Rescale examples: at maxval 2, sample 1 becomes 1 × 255 / 2 = 127.5, rounded to 128; at
    // maxval 15, 8 becomes 136, 15 becomes 255, and 99 is clipped to 255.
    const DecodeCase cases[] = {
        {"white", 1, 1, kMaxval, {255, 255, 255}, {255, 255, 255}, 1},
        {"red", 1, 1, kMaxval, {255, 0, 0}, {255, 0, 0}, 2},
        {"green", 1, 1, kMaxval, {0, 255, 0}, {0, 255, 0}, 2},
        {"blue", 1, 1, kMaxval, {0, 0, 255}, {0, 0, 255}, 2},
        {"width 3, rows unpadded",
         3, 2, kMaxval,
         {0, 0, 0, 40, 40, 40, 80, 80, 80, 120, 120, 120, 160, 160, 160, 200, 200, 200},
         {0, 0, 0, 40, 40, 40, 80, 80, 80, 120, 120, 120, 160, 160, 160, 200, 200, 200},
         2},
        // A flat picture decodes exactly, which shows the rounding.
        {"maxval 2 rounds to nearest", 1, 1, 2, {1, 1, 1}, {128, 128, 128}, 0},
        {"maxval 15 rescaled, larger samples clipped",
         4, 1, 15,
         {0, 0, 0, 8, 8, 8, 15, 15, 15, 99, 99, 99},
         {0, 0, 0, 136, 136, 136, 255, 255, 255, 255, 255, 255},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is sized from the expected bytes, so a wrong width or height leaves the
        // pixels unread and fails the ASSERTs below.
        const Decoded decoded = decode(compress(c.width, c.height, c.maxval, c.raster),
                                       c.expected.size());
        ASSERT_EQ(decoded.width, c.width);
        ASSERT_EQ(decoded.height, c.height);
        ASSERT_EQ(decoded.components, 3);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(decoded.pixels[i], c.expected[i], c.tolerance) << "sample " << i;
    }
}

// The standard Huffman tables, as code counts per length 1..16, keyed by
// table class (0 DC, 1 AC) and number.
const std::map<std::pair<int, int>, std::array<unsigned char, 16>> kStandardCounts = {
    {{0, 0}, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {{0, 1}, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
    {{1, 0}, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}},
    {{1, 1}, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
};

// Each DQT table starts with a byte whose high nibble selects 8-bit or 16-bit entries, followed by
// 64 entries that must all be 1; tables counts every table seen, and the ASSERT stops the walk if
// a table is cut short.
void expect_unit_quantisation(const Bytes& dqt, int& tables)
{
    for (std::size_t at = 0; at < dqt.size(); ++tables) {
        const bool wide = (dqt[at] >> 4) != 0;
        const std::size_t entry = wide ? 2 : 1;
        ++at;
        ASSERT_LE(at + 64 * entry, dqt.size());
        for (std::size_t k = 0; k < 64; ++k, at += entry) {
            const int value = wide ? dqt[at] << 8 | dqt[at + 1] : dqt[at];
            EXPECT_EQ(value, 1) << "table " << tables << " entry " << k;
        }
    }
}

// Each DHT table is a class/id byte, then 16 code counts, then as many symbol bytes as the counts
// add up to; the walk skips those symbols to reach the next table and compares the counts with the
// standard ones for that class and id.
void expect_standard_huffman(const Bytes& dht, int& tables)
{
    // A table is read only when its 17-byte head fits in what is left; a shorter tail is ignored.
    for (std::size_t at = 0; at + 17 <= dht.size(); ++tables) {
        const std::pair<int, int> key{dht[at] >> 4, dht[at] & 0x0F};
        std::array<unsigned char, 16> counts{};
        std::size_t symbols = 0;
        for (std::size_t i = 0; i < 16; ++i) {
            counts[i] = dht[at + 1 + i];
            symbols += counts[i];
        }
        ASSERT_TRUE(kStandardCounts.contains(key)) << "class " << key.first << " id " << key.second;
        EXPECT_EQ(counts, kStandardCounts.at(key)) << "class " << key.first << " id " << key.second;
        at += 17 + symbols;
    }
}

TEST(JpegWriter, HeaderShowsTheFixedSettings)
{
    // A 20 × 10 grey picture; because width and height differ, swapped fields in SOF0 would show.
    const Bytes raster(static_cast<std::size_t>(20 * 10 * 3), 128);
    // Starting non-empty shows that a success clears the message.
    std::string message = "stale";
    const std::vector<Segment> segments = header_segments(compress(20, 10, kMaxval, raster, &message));
    EXPECT_EQ(message, "");
    ASSERT_GE(segments.size(), 2u);
    EXPECT_EQ(segments.back().marker, kSOS);

    EXPECT_EQ(segments[1].marker, kAPP0);
    // The APP0 payload must begin with the five bytes "JFIF\0".
    EXPECT_EQ(std::string(segments[1].payload.begin(), segments[1].payload.begin() + 5),
              std::string("JFIF\0", 5));

    int frames = 0, quantisation_tables = 0, huffman_tables = 0;
    for (const auto& [marker, payload] : segments) {
        // Any marker from 0xC1 to 0xCF means a frame other than the single baseline SOF0 allowed,
        // except DHT and the two other codes left out here.
        const bool other_frame = marker >= 0xC1 && marker <= 0xCF && marker != kDHT
                                 && marker != 0xC8 && marker != 0xCC;
        EXPECT_FALSE(other_frame) << "frame marker 0xFF" << std::hex << int(marker);
        EXPECT_NE(marker, kCOM);
        if (marker == kSOF0) {
            ++frames;
            ASSERT_GE(payload.size(), 6u);
            EXPECT_EQ(payload[0], 8);                      // sample precision
            // Height and width are big-endian 16-bit fields in SOF0.
            EXPECT_EQ(payload[1] << 8 | payload[2], 10);   // height
            EXPECT_EQ(payload[3] << 8 | payload[4], 20);   // width
            EXPECT_EQ(payload[5], 3);                      // components
        } else if (marker == kDQT) {
            expect_unit_quantisation(payload, quantisation_tables);
        } else if (marker == kDHT) {
            expect_standard_huffman(payload, huffman_tables);
        }
    }
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(quantisation_tables, 2);  // luminance and chrominance
    EXPECT_EQ(huffman_tables, 4);
}

// A write the file refuses is told by the system's cause, not by the
// library's guess.
TEST(JpegWriter, FailedWriteReturnsWithTheSystemsCause)
{
    // /dev/full opens, but every write to it fails with ENOSPC.
    File full(std::fopen("/dev/full", "wb"));
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    const Bytes raster(3, 255);
    std::string message;

    testing::internal::CaptureStderr();
    // Nonzero means failure; nothing is printed, and message holds the strerror text.
    EXPECT_NE(write_jpeg(1, 1, kMaxval, kRawRgbFormat, raster.data(), full.get(), &message), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(message, std::strerror(ENOSPC));

    // The failure leaves nothing behind that spoils the next picture.
    EXPECT_EQ(decode(compress(1, 1, kMaxval, raster), 3).width, 1);
}

// Rows that lie a stride apart (a rendered page keeps its rows padded) are
// read in place and compress to the same file as the packed rows, whether
// they go to the library as they are (maxval 255) or through the rescale.
TEST(JpegWriter, ReadsRowsAtTheirStride)
{
    constexpr int kWidth = 3;
    constexpr int kHeight = 2;
    // Five 0xEE padding bytes per row would change the output if they were read as pixels.
    constexpr std::size_t kStride = 3 * kWidth + 5;
    const Bytes packed = {10, 20, 30, 40, 50, 60, 70, 80, 90, 15, 25, 35, 45, 55, 65, 75, 85, 95};
    Bytes padded(kStride * kHeight, 0xEE);
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(packed.begin() + y * 3 * kWidth, 3 * kWidth, padded.begin() + static_cast<std::ptrdiff_t>(y * kStride));
    // 255 and 100 cover both routes named above: samples passed as they are, and samples rescaled.
    for (const int maxval : {kMaxval, 100}) {
        SCOPED_TRACE(maxval);
        File file(std::tmpfile());
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(write_jpeg(kWidth, kHeight, maxval, kRawRgbFormat, padded.data(), file.get(), nullptr, kStride), 0);
        std::rewind(file.get());
        Bytes bytes;
        for (int c; (c = std::fgetc(file.get())) != EOF;)
            bytes.push_back(static_cast<unsigned char>(c));
        EXPECT_EQ(bytes, compress(kWidth, kHeight, maxval, packed));
    }
    // A stride shorter than a row is refused.
    File file(std::tmpfile());
    std::string message;
    // A stride of 8 is one byte shorter than the 9-byte row, so the call gives -1 and a message.
    EXPECT_EQ(write_jpeg(kWidth, kHeight, kMaxval, kRawRgbFormat, padded.data(), file.get(), &message, 3 * kWidth - 1),
              -1);
    EXPECT_NE(message, "");
}

struct RejectCase {
    const char* name;
    int width;
    int height;
    int maxval;
    int format;
    bool rows;
    bool file;
};

TEST(JpegWriter, RejectsWhatItCannotCompress)
{
    // Each case spoils one argument: the format code, a maxval of 0 or 256, a negative height, a
    // zero width, a width of 70000, a null raster or a null file.
    const RejectCase cases[] = {
        {"grey format", 1, 1, kMaxval, 0x5035, true, true},
        {"maxval 0", 1, 1, 0, kRawRgbFormat, true, true},
        {"maxval 256", 1, 1, 256, kRawRgbFormat, true, true},
        {"negative height", 1, -1, kMaxval, kRawRgbFormat, true, true},
        {"empty picture", 0, 1, kMaxval, kRawRgbFormat, true, true},
        {"too wide for the format", 70000, 1, kMaxval, kRawRgbFormat, true, true},
        {"no rows", 1, 1, kMaxval, kRawRgbFormat, false, true},
        {"no file", 1, 1, kMaxval, kRawRgbFormat, true, false},
    };
    const Bytes raster(3, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        File file(std::tmpfile());
        ASSERT_NE(file, nullptr);
        std::string message;
        testing::internal::CaptureStderr();
        // Every case must give -1, leave stderr empty and set a message.
        EXPECT_EQ(write_jpeg(c.width, c.height, c.maxval, c.format, c.rows ? raster.data() : nullptr,
                             c.file ? file.get() : nullptr, &message),
                  -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_NE(message, "");
    }
}

}  // namespace
