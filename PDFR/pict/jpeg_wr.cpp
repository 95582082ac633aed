// JPEG writer.
//
// Steps, all through libjpeg's classic (version 62) interface:
//   1. check the arguments the library does not know about (format, maxval);
//   2. create a compressor whose error manager returns here instead of
//      ending the process;
//   3. describe the source (width x height, 3 components, RGB, 8 bits) and
//      fix the settings: defaults, then Huffman coding with the standard
//      tables, accurate integer DCT, YCbCr, quality 100 (every quantisation
//      entry 1);
//   4. start the compressor on the caller's file with all tables written;
//   5. build a rescaling table 0..maxval -> 0..255 in the image pool;
//   6. hand the rows to the library one at a time, top first, each rescaled
//      through the table (with maxval 255 the caller's rows go as they are,
//      read in place at their stride);
//   7. finish and destroy the compressor.
//
// Library errors leave through longjmp from the error manager back into
// compress_raster, so nothing between its setjmp and the library calls may
// own a resource with a destructor; memory comes from the library's pools,
// which jpeg_destroy_compress releases.
#include "jpeg_wr.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

constexpr int kQuality = 100;          // percent; gives quantisation entries of 1
constexpr int kComponents = 3;         // R, G, B
constexpr int kSampleBits = 8;         // bits per sample
constexpr int kLargestMaxval = 255;    // samples are bytes
constexpr unsigned kFullScale = 255;   // the largest output sample

struct ErrorManager {
    jpeg_error_mgr std;  // first, so that cinfo->err points at the whole struct
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

ErrorManager& error_manager(j_common_ptr cinfo)
{
    return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

// Keeps warnings and trace messages instead of printing them.
void keep_message(j_common_ptr cinfo)
{
    (*cinfo->err->format_message)(cinfo, error_manager(cinfo).message);
}

// Keeps the reason and goes back to compress_raster. A write the file
// refused is told by the system's cause (the library's own text guesses
// "out of disk space" for every failed write), which the failed call has
// just left in errno.
void escape_on_error(j_common_ptr cinfo)
{
    const int cause = errno;
    if (cinfo->err->msg_code == JERR_FILE_WRITE && cause != 0) {
        std::snprintf(error_manager(cinfo).message, JMSG_LENGTH_MAX, "%s", std::strerror(cause));
    } else {
        keep_message(cinfo);
    }
    std::longjmp(error_manager(cinfo).escape, 1);
}

void set_source(jpeg_compress_struct& cinfo, int width, int height)
{
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = kComponents;
    cinfo.in_color_space = JCS_RGB;
    cinfo.data_precision = kSampleBits;
}

void set_fixed_settings(jpeg_compress_struct& cinfo)
{
    jpeg_set_defaults(&cinfo);
    cinfo.arith_code = FALSE;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.err->trace_level = 0;
    jpeg_default_colorspace(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, FALSE);
    cinfo.optimize_coding = FALSE;
    cinfo.scan_info = nullptr;  // one sequential scan, not progressive
    cinfo.num_scans = 0;
}

// Entry i = i x 255 / maxval, rounded to the nearest integer.
JSAMPLE* make_rescale_table(jpeg_compress_struct& cinfo, int maxval)
{
    const auto entries = static_cast<std::size_t>(maxval) + 1;
    auto* table = static_cast<JSAMPLE*>((*cinfo.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, entries * sizeof(JSAMPLE)));
    const auto m = static_cast<unsigned>(maxval);
    for (unsigned i = 0; i <= m; ++i)
        table[i] = static_cast<JSAMPLE>((i * kFullScale + m / 2) / m);
    return table;
}

void write_rows(jpeg_compress_struct& cinfo, const unsigned char* rows, std::size_t stride, int maxval,
                const JSAMPLE* rescale)
{
    const std::size_t row_length = static_cast<std::size_t>(cinfo.image_width) * kComponents;
    if (static_cast<unsigned>(maxval) == kFullScale) {
        // The table is the identity: the input rows go to the library as
        // they are (it only reads them).
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPLE*>(rows + static_cast<std::size_t>(cinfo.next_scanline) * stride);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        return;
    }
    JSAMPARRAY buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                   JPOOL_IMAGE,
                                                   static_cast<JDIMENSION>(row_length), 1);
    const auto top = static_cast<unsigned char>(maxval);
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned char* in = rows + static_cast<std::size_t>(cinfo.next_scanline) * stride;
        for (std::size_t i = 0; i < row_length; ++i)
            buffer[0][i] = rescale[in[i] > top ? top : in[i]];
        jpeg_write_scanlines(&cinfo, buffer, 1);
    }
}

// The libjpeg part. Returns 0 or, after a library error, -1 with the
// reason in errors.message.
int compress_raster(int width, int height, int maxval, const unsigned char* rows, std::size_t stride,
                    std::FILE* file, ErrorManager& errors)
{
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg_std_error(&errors.std);
    errors.std.error_exit = escape_on_error;
    errors.std.output_message = keep_message;
    errors.message[0] = '\0';
    if (setjmp(errors.escape) != 0) {
        jpeg_destroy_compress(&cinfo);
        return -1;
    }

    jpeg_create_compress(&cinfo);
    set_source(cinfo, width, height);
    set_fixed_settings(cinfo);
    jpeg_stdio_dest(&cinfo, file);
    jpeg_start_compress(&cinfo, TRUE);
    const JSAMPLE* rescale = make_rescale_table(cinfo, maxval);
    write_rows(cinfo, rows, stride, maxval, rescale);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

// The reason the arguments cannot be compressed, or nullptr when they can.
const char* argument_problem(int width, int height, int maxval, int format,
                             const unsigned char* rows, std::FILE* file, std::size_t stride)
{
    if (format != kRawRgbFormat)
        return "unsupported raster format";
    if (maxval < 1 || maxval > kLargestMaxval)
        return "unsupported maximum sample value";
    if (width < 0 || height < 0)
        return "negative picture size";
    if (rows == nullptr || file == nullptr)
        return "no raster or no output file";
    if (stride < static_cast<std::size_t>(width) * kComponents)
        return "rows shorter than the picture";
    return nullptr;
}

}  // namespace

int write_jpeg(int width, int height, int maxval, int format,
               const unsigned char* rows, std::FILE* file, std::string* message, std::size_t row_stride)
{
    const std::size_t stride =
        row_stride != 0 ? row_stride : static_cast<std::size_t>(std::max(width, 0)) * kComponents;
    if (const char* problem = argument_problem(width, height, maxval, format, rows, file, stride)) {
        if (message != nullptr)
            *message = problem;
        return -1;
    }
    ErrorManager errors;
    errno = 0;  // a failed write's cause is read from it
    const int result = compress_raster(width, height, maxval, rows, stride, file, errors);
    if (message != nullptr)
        *message = errors.message;
    return result;
}
