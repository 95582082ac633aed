#include "amb_conv.h"

#include "bmp_24w.h"
#include "pdf_grast.h"
#include "pdf_pict.h"
#include "pdf_run.h"
#include "pdf_stage.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>
#include <splash/SplashBitmap.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

using pdfr::pdf_abort_check;
using pdfr::pdf_count_pages;
using pdfr::pdf_open_document;
using pdfr::pdf_password;
using pdfr::pdf_product_run;
using pdfr::pdf_trace_conversion_start;
using pdfr::pdf_walk_pages;
using pdfr::product_convertor;

namespace {

const char kKeyPath[] = "Software\\Tessaly\\Ambrot";
const char kCannotStoreGraphics[] =
    "Cannot create file to store graphics.\nMake sure you have full access to the destination directory.";

} // namespace

ambrot_convertor::ambrot_convertor(amb_build build)
    : product_convertor("ambrot_convertor", kKeyPath), build_(build)
{
    if (build_ == amb_build::wizard)
        serialize(false);
}

ambrot_convertor::~ambrot_convertor()
{
    if (build_ == amb_build::wizard)
        serialize(true);
}

bool ambrot_convertor::serialize(bool store)
{
    bool ok = true;
    if (!open_settings(store, ok))
        return false;
    if (!store) {
        graphics_only = 0;
        picture_format = kFormatBmp;
    }
    bool graphics = graphics_only != 0;
    ok = key_.serialize_bool("convert graphics", graphics, store) && ok;
    ok = key_.serialize_number("format", picture_format, store) && ok;
    if (!store)
        graphics_only = graphics ? 1 : 0;
    return close_settings(ok);
}

std::string ambrot_convertor::page_name(int page) const
{
    char name[32];
    std::snprintf(name, sizeof name, picture_format == kFormatBmp ? "page%04d.bmp" : "page%04d.jpg", page);
    return name;
}

std::string ambrot_convertor::page_file_name(int page) const
{
    return destination + "/" + page_name(page);
}

void ambrot_convertor::operator()()
{
    pdf_product_run run(*this, pages_);
    tk_trace(1, "ambrot_convertor::operator()");
    placed_.clear();
    TK_CHECK(!source.empty() && !destination.empty());
    pdf_trace_conversion_start(source, destination);
    run.guarded([this] {
        if (graphics_only == 0)
            globalParams->setupBaseFonts(nullptr);
        const std::optional<std::string> pw = pdf_password(password);
        const std::unique_ptr<PDFDoc> doc = pdf_open_document(source, pw, pw);
        const int page_count = doc->getNumPages();
        pdf_count_pages(pages_, page_count);

        // Graphics only: no glyphs of the page's fonts (Type 3 glyphs are
        // drawn by the page's own operators and stay).
        SplashColor paper = {255, 255, 255};
        // No rules are collected: every path is painted.
        pdfr::pdf_guarded_raster_dev raster(paper, nullptr,
                                            graphics_only != 0 ? pdfr::raster_text::glyph_free
                                                               : pdfr::raster_text::drawn);
        raster.startDoc(doc.get());
        // Each picture is written under a temporary name. A new one takes
        // its name as soon as its page is done, so a failure or a stop
        // keeps the new pictures of the pages before it; one that replaces
        // an earlier picture waits for the end of the run, and a run that
        // does not get there leaves the earlier picture as it was.
        pdfr::pdf_stage stage(destination, &placed_);
        const bool walked = pdf_walk_pages(pages_, page_count, *this,
                                           [&](int page) { convert_page(raster, *doc, page, stage); });
        if (walked)
            stage.commit();
        return walked;
    });
}

void ambrot_convertor::convert_page(pdfr::pdf_guarded_raster_dev& raster, PDFDoc& doc, int page,
                                    pdfr::pdf_stage& stage)
{
    tk_trace(2, "ambrot_convertor::convert_page(%d)", page);
    raster.forget_page();
    doc.displayPage(&raster, page, render_resolution, render_resolution, 0, false, true, false, pdf_abort_check,
                    this);
    raster.rethrow_pending();
    // A page the stop cut short is not written.
    if (stop_requested())
        return;
    pdfr::pdf_require_page_bitmap(doc, page, render_resolution, raster.page_bitmap());
    const std::string name = page_name(page);
    tk_trace(1, "Right before storing image into %s", page_file_name(page).c_str());
    // Written through the stream of the temporary the stage made.
    errno = 0;
    std::FILE* file = stage.stream(name);
    if (file == nullptr)
        throw_cannot_store(page_file_name(page), errno != 0 ? std::strerror(errno) : "");
    if (picture_format == kFormatBmp)
        write_bmp(raster, file, page_file_name(page));
    else
        write_jpeg_file(raster, file, page_file_name(page));
    errno = 0;
    if (!stage.finish(name))
        throw_cannot_store(page_file_name(page), errno != 0 ? std::strerror(errno) : "");
    stage.place_if_new(name);
}

void ambrot_convertor::throw_cannot_store(const std::string& file_name, std::string reason)
{
    if (reason.empty())
        reason = std::strerror(EIO);
    throw tk_exception(std::string(kCannotStoreGraphics) + "\n" + file_name + ": " + reason, tk_level::error);
}

void ambrot_convertor::write_bmp(SplashOutputDev& raster, std::FILE* file, const std::string& file_name)
{
    // The bitmap's rows go to the file bottom first, the order that
    // splitting them into planes and flipping each plane would give.
    SplashBitmap* bitmap = raster.getBitmap();
    std::string reason;
    if (bmp_24_write_rgb(file, bitmap->getWidth(), bitmap->getHeight(), bitmap->getDataPtr(),
                         static_cast<std::size_t>(bitmap->getRowSize()), reason))
        throw_cannot_store(file_name, reason);
}

void ambrot_convertor::write_jpeg_file(SplashOutputDev& raster, std::FILE* file, const std::string& file_name)
{
    std::string reason;
    errno = 0;
    if (pdfr::pdf_write_page_jpeg(*raster.getBitmap(), file, &reason) != pdfr::picture_result::written) {
        tk_trace(1, "Cannot write file %s: %s", file_name.c_str(), reason.c_str());
        if (reason.empty() && errno != 0)
            reason = std::strerror(errno);
        throw_cannot_store(file_name, reason);
    }
}
