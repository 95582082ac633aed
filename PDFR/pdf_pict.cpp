/*
 * Writes a rendered page bitmap to a JPEG file through write_jpeg and maps each failure to a
 * picture_result. When a reason string is given, it receives the system error for the open or
 * close, or the writer's message for an encoding failure.
 */
#include "pdf_pict.h"

#include "jpeg_wr.h"

#include <splash/SplashBitmap.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pdfr {

namespace {

constexpr int kMaxSample = 255;  // the bitmap's samples are bytes

}  // namespace

picture_result pdf_write_page_jpeg(const SplashBitmap& bitmap, const std::string& path, std::string* reason)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (reason != nullptr)
            *reason = std::strerror(errno);
        return picture_result::cannot_create;
    }
    const int row_size = bitmap.getRowSize();
    std::string message;
    // A row size of zero or less skips the writer and counts as an encoding failure. Since message
    // then stays empty, it is reported as "bad picture".
    const int written = row_size > 0 ? write_jpeg(bitmap.getWidth(), bitmap.getHeight(), kMaxSample, kRawRgbFormat,
                                                  bitmap.getDataPtr(), file, &message, static_cast<std::size_t>(row_size))
                                     : -1;
    // The file is closed whether or not writing succeeded, before the result is judged.
    const bool closed = std::fclose(file) == 0;
    if (written != 0 || !closed) {
        if (reason != nullptr)
            *reason = written != 0 ? (message.empty() ? std::string("bad picture") : message) : std::strerror(errno);
        return picture_result::cannot_write;
    }
    return picture_result::written;
}

}  // namespace pdfr
