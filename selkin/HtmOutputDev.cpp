/*
 * Gathers a page's characters from the PDF library's callbacks into a TextPage, then composes that
 * page's HTML and writes it to its own file or appends it to one shared file. Each callback runs
 * its body through guarded, so an error is held for rethrow_pending instead of leaving the
 * library's call. The calls must come in this order: startPage resets the page, the draw and link
 * callbacks fill text_, and composePage builds page_bytes_. After that htmEndPage writes the bytes
 * and advances page_counter_ and top_offset_, and finish closes the single file once the last page
 * is done.
 */
#include "HtmOutputDev.h"

#include "htm_dump.h"
#include "htm_vert.h"

#include "pdf_link.h"
#include "pdf_stage.h"
#include "pdf_wdth.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/GfxState.h>
#include <poppler/Link.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace selkin {

const char kCannotOpenDestination[] = "Cannot open destination file";
const char kCannotWriteDestination[] = "Cannot write destination file";

namespace {

std::string page_file_name(int page)
{
    char name[32];
    // The page number is padded to at least three digits: page 7 gives "page_007.html" and page
    // 1234 gives "page_1234.html". 32 bytes hold any int.
    std::snprintf(name, sizeof name, "page_%03d.html", page);
    return name;
}

}  // namespace

HtmOutputDev::HtmOutputDev(const std::string& source, pdfr::page_context& context, htm_device_settings settings)
    : settings_(std::move(settings)), title_(std::filesystem::path(source).filename().string()), context_(context),
      text_(context)
{
    tk_trace(2, "HtmOutputDev::ctor");
    TK_CHECK(context_.widths() != nullptr && context_.rules() == nullptr);
    // The cover device records the page's opaque fills, and text_ is handed that same list so that
    // dropCovered can remove the words they hide.
    keep_covers(true);
    text_.keepCovers(&covers());
}

HtmOutputDev::~HtmOutputDev()
{
    tk_trace(2, "HtmOutputDev::dtor");
    // finish may throw, and an exception leaving a destructor would end the program.
    try {
        finish();
    } catch (...) {
        // A destructor reports nothing: finish() is the call that can.
    }
}

void HtmOutputDev::startPage(int pageNum, GfxState* state, XRef*)
{
    guarded([&] {
        tk_trace(2, "HtmOutputDev::startPage(%d)", pageNum);
        // This clears the state of the previous page, so the new page is composed afresh.
        composed_ = false;
        glyphs_.clear();
        start_covers(state);
        text_.startPage(state);
        // With a null state the matrix of the previous page stays, or the identity before the
        // first page. processLink uses it to place link areas.
        if (state != nullptr)
            std::copy_n(state->getCTM(), page_ctm_.size(), page_ctm_.begin());
    });
}

// The library ends the page before its links arrive: htmEndPage writes it.
void HtmOutputDev::endPage()
{
    tk_trace(2, "HtmOutputDev::endPage");
}

void HtmOutputDev::updateFont(GfxState* state)
{
    guarded([&] { text_.updateFont(state); });
}

void HtmOutputDev::beginString(GfxState* state, const GooString*)
{
    guarded([&] {
        tk_trace(2, "HtmOutputDev::beginString");
        text_.beginWord(state, state->getCurX(), state->getCurY());
    });
}

void HtmOutputDev::endString(GfxState*)
{
    guarded([&] {
        tk_trace(2, "HtmOutputDev::endString");
        text_.endWord();
    });
}

void HtmOutputDev::drawChar(GfxState* state, double x, double y, double dx, double dy, double, double, CharCode c,
                            int, const Unicode* u, int uLen)
{
    guarded([&] {
        const double* m = state->getCTM();
        // Only the linear part of the matrix applies to an advance. For example, dx=5, dy=0 with m
        // = {0,1,-1,0,...} gives tdx=0, tdy=5.
        const double tdx = dx * m[0] + dy * m[2];
        const double tdy = dx * m[1] + dy * m[3];
        tk_trace(1, "Transformed values: %f, %f", tdx, tdy);
        if (htm_advance_is_vertical(m, dx, dy)) {
            tk_trace(1, "Text is vertical");
            return;
        }
        // A glyph left to the picture's pass gets no character; the current word is broken there
        // instead.
        if (glyphs_.place(state->getFont(), c, u, uLen) == glyph_place::picture)
            text_.leaveToPicture();
        else
            text_.addChar(state, x, y, dx, dy, c, u, uLen);
    });
}

void HtmOutputDev::processLink(AnnotLink* link)
{
    guarded([&] {
        tk_trace(1, "HtmOutputDev::drawLink");
        TK_CHECK(link != nullptr);
        const std::optional<pdfr::pdf_uri_link> found = pdfr::pdf_read_uri_link(*link, page_ctm_);
        if (!found || found->uri == nullptr)
            return;
        // Only addresses the page links (web and mail); others stay text.
        const std::string& uri = found->uri->getURI();
        if (href_of(uri).empty())
            return;
        text_.applyLink(found->area.x_min, found->area.y_min, found->area.x_max, found->area.y_max, uri);
    });
}

void HtmOutputDev::write_file(const std::string& name, const char* mode, const std::string& bytes) const
{
    // The messages name the file and the cause the system gave for the
    // first call that failed, kept before later calls change errno.
    const std::string shown = (std::filesystem::path(settings_.folder) / name).string();
    int cause = 0;
    // cause keeps the first failure's errno, or EIO when the call did not set errno. An fopen
    // failing with ENOENT is reported as ENOENT even if a later call fails too.
    const auto succeeded = [&cause](bool done) {
        if (!done && cause == 0)
            cause = errno != 0 ? errno : EIO;
        return done;
    };
    const auto failure = [&shown, &cause](const char* message) {
        return std::string(message) + "\n" + shown + ": " + std::strerror(cause != 0 ? cause : EIO);
    };
    // This keeps an errno left by an earlier call from being blamed.
    errno = 0;
    if (settings_.stage == nullptr) {
        std::FILE* file = std::fopen(shown.c_str(), mode);
        if (!succeeded(file != nullptr))
            throw tk_exception(failure(kCannotOpenDestination), tk_level::error);
        const bool written = succeeded(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
        // fclose runs even after a failed write, so the file is always closed.
        const bool closed = succeeded(std::fclose(file) == 0);
        if (!written || !closed)
            throw tk_exception(failure(kCannotWriteDestination), tk_level::error);
        return;
    }
    // Staged: written through the stream of the temporary the stage made,
    // the single file appended to page after page through the same one.
    std::FILE* file = settings_.stage->stream(name, settings_.single_file);
    if (!succeeded(file != nullptr))
        throw tk_exception(failure(kCannotOpenDestination), tk_level::error);
    const bool written = succeeded(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    // The single file's stream stays open for later pages, so it is only flushed; any other file
    // is finished through the stage.
    const bool kept =
        succeeded(settings_.single_file ? std::fflush(file) == 0 : settings_.stage->finish(name));
    if (!written || !kept)
        throw tk_exception(failure(kCannotWriteDestination), tk_level::error);
}

void HtmOutputDev::composePage()
{
    // htmEndPage calls this again after a caller already composed the page; the flag keeps the
    // words, which are cleared by then, from being composed twice.
    if (composed_)
        return;
    tk_trace(2, "HtmOutputDev::endPage(%d)", page_counter_);
    context_.set_size_factor(1.0);
    text_.dropCovered();
    text_.coalesce();

    const double pixelsPerPoint = context_.widths()->get_pixelsX();
    page_head head;
    head.title = title_;
    head.page = page_counter_;
    head.pages = settings_.pages_to_convert;
    head.bodyFontSize = body_font_size(text_, pixelsPerPoint);

    page_bytes_.clear();
    const bool first = page_counter_ == 1;
    // The multi-file form gives every page a head; the single file gets one only with its first
    // page.
    if (!settings_.single_file)
        page_bytes_ += multi_file_head(head);
    else if (first)
        page_bytes_ += single_file_head(head);
    // In the single file, pages stack below one another. With heights 792.0 and 841.3, the second
    // page starts at 792 and the third at 792+842=1634.
    const int top = settings_.single_file ? top_offset_ : 0;
    page_bytes_ += background_block(top, page_counter_, text_.pageWidth, text_.pageHeight);
    text_.dump(page_bytes_, top, pixelsPerPoint);
    if (!settings_.single_file)
        page_bytes_ += kPageTail;
    // This is saved before clear() drops the page's data.
    page_height_ = text_.pageHeight;
    // The words are done with once the page's text is composed.
    text_.clear();
    composed_ = true;
}

void HtmOutputDev::htmEndPage()
{
    composePage();
    composed_ = false;

    const bool first = page_counter_ == 1;
    // "wb" on the first page truncates any earlier index.html; later pages append to it.
    if (settings_.single_file)
        write_file("index.html", first ? "wb" : "ab", page_bytes_);
    else
        write_file(page_file_name(page_counter_), "wb", page_bytes_);
    page_bytes_.clear();

    // A non-finite height would make the int conversion undefined, so such a page adds nothing to
    // the offset.
    if (settings_.single_file && std::isfinite(page_height_))
        top_offset_ += static_cast<int>(std::ceil(page_height_));
    // This counts the pages written, not the library's page numbers.
    ++page_counter_;
}

void HtmOutputDev::finish()
{
    // Only a single file that has its head needs the tail.
    if (!settings_.single_file || tail_written_ || page_counter_ == 1)
        return;
    // The flag is set before writing, so a failed write is not tried again by the destructor.
    tail_written_ = true;
    write_file("index.html", "ab", std::string(kPageTail));
}

}  // namespace selkin
