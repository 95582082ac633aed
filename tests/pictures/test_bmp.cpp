/*
 * Tests the 24-bit BMP writers: bmp_24_write from three separate colour planes to a named file,
 * bmp_24_write_rgb from padded interleaved RGB rows to a named file or an open stream, and
 * flip_rows, which reverses a plane's rows in place. Files are read back whole and compared with
 * the 54-byte header and with blue-green-red rows padded to four bytes. A true return means
 * failure, and failures are also checked by the exact text on standard error, using unopenable
 * paths and /dev/full where it exists. Each test works in its own folder, made in SetUp and
 * removed in TearDown.
 */
#include "bmp_24w.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

// The pixel data starts at this offset, the 40-byte info header plus the file header before it, as
// the expected bytes of the one-pixel test show.
constexpr std::size_t kHeaderBytes = 54;
constexpr const char* kOpenFailureText =
    "\nBMP_24_WRITE - Fatal error!\n  Could not open the output file.\n";

Bytes read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a little-endian 32-bit field starting at byte offset at, which is how the size, width and
// height fields are stored; the caller keeps at + 3 inside the file.
std::uint32_t u32_at(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8
           | static_cast<std::uint32_t>(bytes[at + 2]) << 16
           | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A private folder per test; ctest runs the tests of this file in parallel.
class BmpWriter : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps tests apart from each other, and the process id keeps concurrent
        // runs of the binary apart.
        folder_ = fs::temp_directory_path()
                  / ("bmp_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(BmpWriter, OnePixelGivesExactFileAndTruncatesAnOlderOne)
{
    const fs::path path = folder_ / "one.bmp";
    // The 100-byte file is longer than the 58 bytes to be written, so any leftover tail would show
    // in the comparison.
    std::ofstream(path, std::ios::binary) << std::string(100, 'x');
    const unsigned char red = 0x11, green = 0x22, blue = 0x33;

    // False means success; the ASSERT stops the test before it reads a file that may be missing.
    ASSERT_FALSE(bmp_24_write(path.string(), 1, 1, &red, &green, &blue));

    // 58 = 54 header bytes + one 3-byte pixel padded to a 4-byte row, and that pixel is stored
    // blue 0x33, green 0x22, red 0x11.
    const Bytes expected = {
        'B', 'M', 58, 0, 0, 0,  // signature, file size
        0, 0, 0, 0,             // reserved
        54, 0, 0, 0,            // pixel offset
        40, 0, 0, 0,            // info header size
        1, 0, 0, 0,             // width
        1, 0, 0, 0,             // height
        1, 0, 24, 0,            // planes, bits per pixel
        0, 0, 0, 0,             // compression
        0, 0, 0, 0,             // image size
        0, 0, 0, 0, 0, 0, 0, 0, // resolutions
        0, 0, 0, 0, 0, 0, 0, 0, // colours used, important colours
        0x33, 0x22, 0x11, 0,    // blue, green, red, padding
    };
    EXPECT_EQ(read_all(path), expected);
}

// row_bytes is 3 × width rounded up to a multiple of four: width 5 gives 15, rounded to 16, and
// width 0 gives 0.
struct LayoutCase {
    int width;
    int height;
    std::size_t row_bytes;
};

class BmpLayout : public BmpWriter, public testing::WithParamInterface<LayoutCase> {};

// Every pixel value is distinct across planes, so a swapped channel, a
// shifted row or a dirty padding byte shows.
TEST_P(BmpLayout, RowsAreBlueGreenRedPaddedToFourBytes)
{
    const auto [width, height, row_bytes] = GetParam();
    // A negative height still means |height| rows of pixel data; only the stored header field
    // keeps the sign.
    const auto rows = static_cast<std::size_t>(height < 0 ? -height : height);
    const std::size_t pixels = static_cast<std::size_t>(width) * rows;
    Bytes red(pixels), green(pixels), blue(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Starting at 1, 101 and 201 keeps the three planes and the zero padding apart for the
        // sizes used here, which are at most 15 pixels.
        red[i] = static_cast<unsigned char>(1 + i);
        green[i] = static_cast<unsigned char>(101 + i);
        blue[i] = static_cast<unsigned char>(201 + i);
    }
    const fs::path path = folder_ / "layout.bmp";

    ASSERT_FALSE(bmp_24_write(path.string(), width, height, red.data(), green.data(), blue.data()));

    const Bytes file = read_all(path);
    // Header plus rows × row_bytes exactly, so width 0 must give a bare 54-byte file.
    ASSERT_EQ(file.size(), kHeaderBytes + rows * row_bytes);
    EXPECT_EQ(u32_at(file, 2), file.size());
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(file, 18)), width);
    // The field is read as signed so that the -2 of the top-down case compares equal.
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(file, 22)), height);
    for (std::size_t y = 0; y < rows; ++y) {
        // Plane row y must appear as file row y, so the writer stores rows in the order it is
        // given them.
        const std::size_t row = kHeaderBytes + y * row_bytes;
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            const std::size_t i = y * static_cast<std::size_t>(width) + x;
            EXPECT_EQ(file[row + 3 * x + 0], blue[i]) << "row " << y << " pixel " << x;
            EXPECT_EQ(file[row + 3 * x + 1], green[i]) << "row " << y << " pixel " << x;
            EXPECT_EQ(file[row + 3 * x + 2], red[i]) << "row " << y << " pixel " << x;
        }
        // Bytes from 3 × width up to row_bytes are padding and must be zero.
        for (std::size_t pad = 3 * static_cast<std::size_t>(width); pad < row_bytes; ++pad)
            EXPECT_EQ(file[row + pad], 0) << "row " << y << " padding byte " << pad;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, BmpLayout,
                         testing::Values(LayoutCase{1, 2, 4}, LayoutCase{2, 1, 8},
                                         LayoutCase{3, 2, 12}, LayoutCase{4, 3, 12},
                                         LayoutCase{5, 3, 16},
                                         // Top-down picture: height stored negative.
                                         LayoutCase{5, -2, 16},
                                         LayoutCase{0, 3, 0}));

TEST_F(BmpWriter, UnopenableFileFailsWithFatalErrorText)
{
    // A directory and a file under a folder that does not exist; neither can be opened for
    // writing.
    const std::string paths[] = {folder_.string(), (folder_ / "missing" / "page.bmp").string()};
    const unsigned char pixel = 0;
    for (const auto& path : paths) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(bmp_24_write(path, 1, 1, &pixel, &pixel, &pixel)) << path;
        // The whole message is matched, including its leading newline.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), kOpenFailureText) << path;
    }
}

TEST_F(BmpWriter, WriteFailureIsReported)
{
    // /dev/full can be opened, but every write to it fails for lack of space, so it tests a write
    // failure that comes after a successful open.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Bytes plane(64 * 64, 7);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(bmp_24_write("/dev/full", 64, 64, plane.data(), plane.data(), plane.data()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nBMP_24_WRITE - Fatal error!\n  Could not write the output file.\n");
}

// The writer into an open stream prints nothing of its own: it gives its
// owner the cause of a failure (the system's text for a write that
// failed, or why the format cannot hold the picture), to be reported with
// the file's name.
TEST_F(BmpWriter, StreamWriterGivesTheCauseToItsOwner)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    constexpr int kSide = 64;
    const Bytes rgb(3 * kSide * kSide, 7);
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    struct refusal {
        int width;
        const char* reason;
    };
    // Two refusals on one stream: writing to /dev/full gives the system's text for ENOSPC, and
    // width -1 gives a fixed sentence; in both cases stderr stays empty and reason carries the
    // cause.
    for (const refusal& c : {refusal{kSide, std::strerror(ENOSPC)}, refusal{-1, "The picture width is negative."}}) {
        std::string reason;
        testing::internal::CaptureStderr();
        // The rows are packed, so the stride is exactly 3 × kSide.
        EXPECT_TRUE(bmp_24_write_rgb(full, c.width, kSide, rgb.data(), 3 * kSide, reason));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(reason, c.reason);
    }
    std::fclose(full);
}

struct FlipCase {
    const char* name;
    int width;
    int height;
    Bytes plane;
    Bytes flipped;
};

TEST_F(BmpWriter, PackedRowsGiveTheSameFileAsFlippedPlanes)
{
    // A 5 x 3 picture in padded RGB rows, top first, as a renderer holds it.
    constexpr int kWidth = 5, kHeight = 3;
    // A 16-byte stride for a 15-byte row leaves one 0xEE byte per row, which must not reach the
    // file.
    constexpr std::size_t kStride = 3 * kWidth + 1;
    Bytes rgb(kStride * kHeight, 0xEE);
    Bytes red, green, blue;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // r = 10y + x keeps every pixel distinct, and g and b are r offset by 100 and 200.
            const auto r = static_cast<unsigned char>(10 * y + x), g = static_cast<unsigned char>(100 + r),
                       b = static_cast<unsigned char>(200 + r);
            unsigned char* at = rgb.data() + kStride * static_cast<std::size_t>(y) + 3 * static_cast<std::size_t>(x);
            at[0] = r, at[1] = g, at[2] = b;
            red.push_back(r), green.push_back(g), blue.push_back(b);
        }
    // The planes were filled top row first; after the flip they are bottom row first, and only in
    // that order does the planes file equal the rows file, which takes its rows top first.
    flip_rows(kWidth, kHeight, red.data());
    flip_rows(kWidth, kHeight, green.data());
    flip_rows(kWidth, kHeight, blue.data());
    ASSERT_FALSE(bmp_24_write((folder_ / "planes.bmp").string(), kWidth, kHeight, red.data(), green.data(),
                              blue.data()));
    ASSERT_FALSE(bmp_24_write_rgb((folder_ / "rows.bmp").string(), kWidth, kHeight, rgb.data(), kStride));
    EXPECT_EQ(read_all(folder_ / "rows.bmp"), read_all(folder_ / "planes.bmp"));
    testing::internal::CaptureStderr();
    // The RGB writer reports a failed open on a named file with the same text as the plane writer.
    EXPECT_TRUE(bmp_24_write_rgb((folder_ / "missing" / "x.bmp").string(), kWidth, kHeight, rgb.data(), kStride));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kOpenFailureText);
}

TEST(FlipRows, MirrorsRowsTopToBottom)
{
    // With an odd height the middle row stays where it is, one row is left unchanged, and zero
    // height leaves an empty plane empty.
    const FlipCase cases[] = {
        {"even height", 2, 4, {0, 1, 2, 3, 4, 5, 6, 7}, {6, 7, 4, 5, 2, 3, 0, 1}},
        {"odd height", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
        {"two rows", 3, 2, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
        {"one row", 3, 1, {1, 2, 3}, {1, 2, 3}},
        {"no rows", 3, 0, {}, {}},
    };
    for (const auto& c : cases) {
        Bytes plane = c.plane;
        // For "no rows" the plane is empty, so with height 0 flip_rows must not touch the memory
        // behind data().
        flip_rows(c.width, c.height, plane.data());
        EXPECT_EQ(plane, c.flipped) << c.name;
    }
}

}  // namespace
