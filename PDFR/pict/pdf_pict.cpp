/*
 * Writes a drawn page bitmap as a JPEG, either to a path it opens and closes itself or into a
 * caller's open stream, and reports the outcome as a picture_result with an optional text reason.
 * The path overload hands the writing to the stream overload, then closes the file. Two checks
 * turn a page the library did not draw, or drew only as one pixel, into an error-level
 * tk_exception that names the page.
 */
#include "pdf_pict.h"

#include "jpeg_wr.h"
#include "tk_excep.h"

#include <poppler/PDFDoc.h>

#include <splash/SplashBitmap.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pdfr {

namespace {

constexpr int kMaxSample = 255;  // the bitmap's samples are bytes
constexpr double kPointsPerInch = 72;
constexpr char kPageTooLarge[] = "Page %d cannot be drawn: it is too large for the memory at %d dpi.";
constexpr char kPageNotDrawn[] = "Page %d cannot be drawn: the document is damaged.";

}  // namespace

picture_result pdf_write_page_jpeg(const SplashBitmap& bitmap, const std::string& path, std::string* reason)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (reason != nullptr)
            *reason = std::strerror(errno);
        return picture_result::cannot_create;
    }
    const picture_result written = pdf_write_page_jpeg(bitmap, file, reason);
    // The file is closed before any result is returned, so it is closed even after a failed write;
    // a write error is reported ahead of a close error.
    const bool closed = std::fclose(file) == 0;
    if (written != picture_result::written)
        return written;
    if (!closed) {
        if (reason != nullptr)
            *reason = std::strerror(errno);
        return picture_result::cannot_write;
    }
    return picture_result::written;
}

picture_result pdf_write_page_jpeg(const SplashBitmap& bitmap, std::FILE* file, std::string* reason)
{
    const int row_size = bitmap.getRowSize();
    std::string message;
    // A row size of zero or less skips the writer, and the -1 makes the failure path below report
    // it.
    const int written = row_size > 0 ? write_jpeg(bitmap.getWidth(), bitmap.getHeight(), kMaxSample, kRawRgbFormat,
                                                  bitmap.getDataPtr(), file, &message, static_cast<std::size_t>(row_size))
                                     : -1;
    const bool flushed = std::fflush(file) == 0;
    if (written != 0 || !flushed) {
        if (reason != nullptr)
            *reason = written != 0 ? (message.empty() ? std::string("bad picture") : message) : std::strerror(errno);
        return picture_result::cannot_write;
    }
    return picture_result::written;
}

void pdf_require_page_bitmap(PDFDoc& doc, int page, double dpi, const SplashBitmap* bitmap)
{
    // This throws on a null bitmap, so the dereferences below always have a bitmap.
    pdf_require_page_drawn(page, bitmap != nullptr);
    const double scale = dpi / kPointsPerInch;
    // For example, a 612-point-wide crop at 150 dpi gives 612 × 150/72 = 1275 ≥ 2, so a 1×1 bitmap
    // there throws. A page under 2 pixels both ways accepts a single pixel.
    const bool wanted_more = doc.getPageCropWidth(page) * scale >= 2 || doc.getPageCropHeight(page) * scale >= 2;
    if (bitmap->getWidth() > 1 || bitmap->getHeight() > 1 || !wanted_more)
        return;
    char message[160];
    std::snprintf(message, sizeof message, kPageTooLarge, page, static_cast<int>(dpi));
    throw tk_exception(message, tk_level::error);
}

void pdf_require_page_drawn(int page, bool drawn)
{
    if (drawn)
        return;
    char message[160];
    std::snprintf(message, sizeof message, kPageNotDrawn, page);
    throw tk_exception(message, tk_level::error);
}

}  // namespace pdfr
