// The page picture as a JPEG file: the raster pass's page bitmap (RGB, 8
// bits a channel) handed to the JPEG writer row by row where it lies, the
// file's creation, writing and closing each checked. The image product
// writes its JPEG pages with it, the word-processor product the picture
// behind each page's text, the HTML product each page's background. And
// the products' check that the library drew a page at all.
#pragma once

#include <cstdio>
#include <string>

class PDFDoc;
class SplashBitmap;

namespace pdfr {

enum class picture_result { written, cannot_create, cannot_write };

// Writes the bitmap to `path` (created or truncated). Anything but
// `written` leaves a file that must not be used; reason, when given,
// receives what went wrong.
picture_result pdf_write_page_jpeg(const SplashBitmap& bitmap, const std::string& path,
                                   std::string* reason = nullptr);
// The same into an open stream, which stays open (flushed).
picture_result pdf_write_page_jpeg(const SplashBitmap& bitmap, std::FILE* file, std::string* reason = nullptr);

// The page's bitmap after the raster pass at `dpi`: the library draws a
// page it cannot make a bitmap for (too large for the memory at that
// resolution) into a single pixel, and a page it cannot load not at all
// (no bitmap). Throws the level-1 tk_exception that names the page for
// either.
void pdf_require_page_bitmap(PDFDoc& doc, int page, double dpi, const SplashBitmap* bitmap);

// A page the library cannot load (a pages tree that loops, a page object
// it rejects) starts on no device: `drawn` false throws the level-1
// tk_exception that names the page as damaged, the same for every product
// that draws the page, with a picture or without.
void pdf_require_page_drawn(int page, bool drawn);

}  // namespace pdfr
