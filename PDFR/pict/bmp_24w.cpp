// 24-bit bitmap writer.
//
// The file is two fixed headers and the pixel rows, no colour table:
//
//   offset  0  file header   14 bytes  "BM", file size, 2 reserved, pixel offset
//   offset 14  info header   40 bytes  size 40, width, height, 1 plane, 24 bits,
//                                      no compression, the rest zero
//   offset 54  pixel rows    |height| rows, in the order of the planes
//
// Each row holds width pixels of three bytes in the order blue, green, red,
// then (width mod 4) zero bytes: 3 x width + (width mod 4) is a multiple of
// 4, the row alignment the format asks for. Every multi-byte field is
// little-endian whatever the host.
#include "bmp_24w.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kFileHeaderSize = 14;  // bytes
constexpr std::size_t kInfoHeaderSize = 40;  // bytes
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
constexpr std::uint16_t kBitsPerPixel = 24;
constexpr std::size_t kBytesPerPixel = 3;
constexpr std::uint64_t kLargestFileSize = 0xFFFFFFFFu;  // the size field is 32 bits

using Headers = std::array<unsigned char, kHeadersSize>;

void put_u16(unsigned char* at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value & 0xFFu);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void put_u32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFFu);
}

// Bytes of one stored row, padding included.
std::size_t row_size(int width)
{
    const auto w = static_cast<std::size_t>(width);
    return kBytesPerPixel * w + w % 4;
}

std::uint64_t row_count(int height)
{
    return static_cast<std::uint64_t>(std::llabs(static_cast<long long>(height)));
}

void put_file_header(unsigned char* at, std::uint32_t file_size)
{
    at[0] = 'B';
    at[1] = 'M';
    put_u32(at + 2, file_size);
    put_u16(at + 6, 0);  // reserved
    put_u16(at + 8, 0);  // reserved
    put_u32(at + 10, static_cast<std::uint32_t>(kHeadersSize));
}

void put_info_header(unsigned char* at, int width, int height)
{
    put_u32(at + 0, static_cast<std::uint32_t>(kInfoHeaderSize));
    put_u32(at + 4, static_cast<std::uint32_t>(width));   // two's complement
    put_u32(at + 8, static_cast<std::uint32_t>(height));  // negative: top-down rows
    put_u16(at + 12, 1);                                  // planes
    put_u16(at + 14, kBitsPerPixel);
    // Compression, image size, resolutions and colour counts stay zero.
    std::memset(at + 16, 0, kInfoHeaderSize - 16);
}

Headers make_headers(int width, int height, std::uint32_t file_size)
{
    Headers headers{};
    put_file_header(headers.data(), file_size);
    put_info_header(headers.data() + kFileHeaderSize, width, height);
    return headers;
}

// A failure, told where the caller wants it: the writer's own report on
// the error stream (the writers of a named file), or only the cause in
// the caller's text (the stream writer, whose owner reports it).
class failure_report {
public:
    explicit failure_report(std::string* reason) : reason_(reason) {}

    // The writer's words, or `cause` for the caller (the words when none).
    void operator()(const char* words, const char* cause = nullptr) const
    {
        if (reason_ == nullptr)
            std::fprintf(stderr, "\nBMP_24_WRITE - Fatal error!\n  %s\n", words);
        else
            *reason_ = cause != nullptr ? cause : words;
    }

private:
    std::string* reason_;
};

// RGB pixels to BGR: a plain loop over whole pixels that the compiler can
// vectorise (this runs for every pixel of every page).
void swap_red_and_blue(const unsigned char* __restrict in, unsigned char* __restrict out, std::size_t pixels)
{
    for (std::size_t i = 0; i < 3 * pixels; i += 3) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
    }
}

// A picture the format cannot hold.
bool refused(int width, int height, const failure_report& report)
{
    if (width < 0) {
        report("The picture width is negative.");
        return true;
    }
    if (row_count(height) * row_size(width) + kHeadersSize > kLargestFileSize) {
        report("The picture is too large for a bitmap file.");
        return true;
    }
    return false;
}

// Writes the headers and the rows that fill_row(index, row) lays out one
// by one into a reused, zero-padded buffer into the open file, and flushes
// it. True on failure, reported.
template <class FillRow>
bool write_bitmap_to(std::FILE* file, int width, int height, const failure_report& report, FillRow fill_row)
{
    if (refused(width, height, report))
        return true;
    const std::uint64_t rows = row_count(height);
    const std::uint64_t file_size = rows * row_size(width) + kHeadersSize;
    const Headers headers = make_headers(width, height, static_cast<std::uint32_t>(file_size));
    bool written = std::fwrite(headers.data(), 1, headers.size(), file) == headers.size();
    std::vector<unsigned char> row(row_size(width), 0);  // padding stays zero
    // A picture without columns has rows of no bytes: nothing to write.
    for (std::uint64_t y = 0; written && !row.empty() && y < rows; ++y) {
        fill_row(static_cast<std::size_t>(y), row.data());
        written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    written = std::fflush(file) == 0 && written;
    if (!written) {
        // The write that failed, or the flush, set errno.
        report("Could not write the output file.", std::strerror(errno != 0 ? errno : EIO));
        return true;
    }
    return false;
}

// The same into the named file, created or truncated, and closed; a
// failure is reported on the error stream.
template <class FillRow>
bool write_bitmap(const std::string& file_name, int width, int height, FillRow fill_row)
{
    const failure_report report(nullptr);
    if (refused(width, height, report))
        return true;  // before anything is opened
    std::FILE* file = std::fopen(file_name.c_str(), "wb");
    if (file == nullptr) {
        report("Could not open the output file.");
        return true;
    }
    const bool failed = write_bitmap_to(file, width, height, report, fill_row);
    if (std::fclose(file) != 0 && !failed) {
        report("Could not write the output file.");
        return true;
    }
    return failed;
}

}  // namespace

bool bmp_24_write(const std::string& file_name, int width, int height,
                  const unsigned char* red, const unsigned char* green,
                  const unsigned char* blue)
{
    const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
    return write_bitmap(file_name, width, height, [&](std::size_t y, unsigned char* row) {
        const std::size_t start = y * w;
        for (std::size_t x = 0; x < w; ++x) {
            row[kBytesPerPixel * x + 0] = blue[start + x];
            row[kBytesPerPixel * x + 1] = green[start + x];
            row[kBytesPerPixel * x + 2] = red[start + x];
        }
    });
}

bool bmp_24_write_rgb(const std::string& file_name, int width, int height,
                      const unsigned char* rgb, std::size_t stride)
{
    const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
    const std::size_t rows = static_cast<std::size_t>(row_count(height));
    return write_bitmap(file_name, width, height, [&](std::size_t y, unsigned char* row) {
        swap_red_and_blue(rgb + (rows - 1 - y) * stride, row, w);
    });
}

bool bmp_24_write_rgb(std::FILE* file, int width, int height, const unsigned char* rgb, std::size_t stride,
                      std::string& reason)
{
    const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
    const std::size_t rows = static_cast<std::size_t>(row_count(height));
    return write_bitmap_to(file, width, height, failure_report(&reason), [&](std::size_t y, unsigned char* row) {
        swap_red_and_blue(rgb + (rows - 1 - y) * stride, row, w);
    });
}

void flip_rows(int width, int height, unsigned char* plane)
{
    if (width <= 0 || height <= 1)
        return;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    for (std::size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(plane + top * w, plane + top * w + w, plane + bottom * w);
}
