// Baseline JFIF output for page pictures through libjpeg.
//
// The raster is 8-bit RGB: rows of width pixels, three bytes R, G, B each,
// top row first, packed (a row is 3 x width bytes) or row_stride bytes
// apart (a rendered page as the raster device holds it, read in place).
// The compression settings are fixed (quality 100, baseline, standard
// Huffman tables, accurate integer DCT, YCbCr with the library's default
// sampling); callers have nothing to choose.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The raster format code of packed RGB, the characters 'P' and '6' read as
// one 16-bit number. It is the only format write_jpeg accepts.
constexpr int kRawRgbFormat = 0x5036;

// Compresses the raster into file, which the caller opened for writing and
// closes afterwards. Samples are rescaled from 0..maxval to 0..255 (maxval
// 1..255; 255 leaves them unchanged). Returns 0 on success and -1 on
// failure: bad arguments, a library error such as a failed write or an
// exhausted memory pool. It never prints and never ends the process. When
// message is given it receives the library's last message (the reason of a
// failure, or a warning), empty when there was none. row_stride 0 means
// packed rows; a stride shorter than a row is a bad argument.
int write_jpeg(int width, int height, int maxval, int format,
               const unsigned char* rows, std::FILE* file,
               std::string* message = nullptr, std::size_t row_stride = 0);
