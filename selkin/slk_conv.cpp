#include "slk_conv.h"

#include "HtmOutputDev.h"
#include "htm_files.h"
#include "slk_rast.h"

#include "pdf_grast.h"
#include "pdf_pict.h"
#include "pdf_run.h"
#include "pdf_stage.h"
#include "pdf_wdth.h"
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_initc.h"
#include "tk_trace.h"

#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

using pdfr::convertor_pages;
using pdfr::page_span;
using pdfr::pdf_abort_check;
using pdfr::pdf_count_pages;
using pdfr::pdf_open_document;
using pdfr::pdf_password;
using pdfr::pdf_product_run;
using pdfr::pdf_walk_pages;
using pdfr::product_convertor;

namespace selkin {

namespace {

const char kKeyPath[] = "Software\\Tessaly\\Selkin";
const char kCannotStoreGraphics[] =
    "Cannot create file to store graphics.\nMake sure you have full access to the destination directory.";

}  // namespace

int slk_pages_inside(const convertor_pages& pages, int page_count)
{
    if (pages.empty())
        return std::max(page_count, 0);
    std::uint64_t inside = 0;
    for (const page_span& span : pages.spans()) {
        if (span.first > page_count)
            continue;
        inside += static_cast<std::uint64_t>(std::min(span.last, page_count) - span.first) + 1;
    }
    return static_cast<int>(std::min<std::uint64_t>(inside, std::numeric_limits<int>::max()));
}

selkin_convertor::selkin_convertor(slk_build build) : product_convertor("selkin_convertor", kKeyPath), build_(build)
{
    if (build_ == slk_build::wizard)
        serialize(false);
    else
        open_on_exit = false;
}

selkin_convertor::~selkin_convertor()
{
    if (build_ == slk_build::wizard)
        serialize(true);
}

bool selkin_convertor::serialize(bool store)
{
    bool ok = true;
    if (!open_settings(store, ok))
        return false;
    if (!store)
        settings = slk_settings{};
    ok = key_.serialize_bool("convert graphics", settings.convert_graphics, store) && ok;
    ok = key_.serialize_bool("convert pictures", settings.convert_pictures, store) && ok;
    ok = key_.serialize_bool("single html", settings.single_html, store) && ok;
    return close_settings(ok);
}

std::string selkin_convertor::picture_name(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "page_%03d.jpg", number);
    return name;
}

void selkin_convertor::operator()()
{
    pdf_product_run run(*this, pages_);
    tk_trace(2, "selkin_convertor::operator()");
    init_conversion bracket(done_flag(), true);
    tk_trace(3, "src = [%s]\ndest = [%s]", source.c_str(), destination.c_str());
    run.guarded([this] { return convert(); });
}

bool selkin_convertor::convert()
{
    // No change of the current folder: every file is named by its full
    // path in the destination.
    tk_trace(2, "Step #2");
    const std::optional<std::string> pw = pdf_password(password);
    const std::unique_ptr<PDFDoc> doc = pdf_open_document(source, pw, pw);
    tk_trace(2, "Step #3");
    tk_trace(2, "tk_file_name=%s", tk_fname(destination).get_path().c_str());
    const int page_count = doc->getNumPages();
    pdf_count_pages(pages_, page_count);
    const int pages_written = slk_pages_inside(pages_, page_count);

    // The set is one whole: every file is written under a temporary name
    // and the files are put in place together when every page is done,
    // the navigation files last. A run that fails or stops removes its
    // temporaries and leaves the folder as it was.
    pdfr::pdf_stage stage(destination);
    if (!settings.single_html) {
        html_files_collection files(destination, pages_written, source);
        files.generate(&stage);
    }

    SplashColor paper = {255, 255, 255};
    slk_raster_dev raster(paper, settings, render_resolution / static_cast<double>(kTextResolution));
    raster.startDoc(doc.get());
    // The page context: no rules, the screen's width measurer, this run's
    // stop request. The HTML product lays its lines out with its own
    // builder; the shared profile only fills the context's place for it.
    pdfr::pdf_width_getter widths;
    pdfr::page_context context(pdfr::shared_layout_profile(), nullptr, &widths, this);
    HtmOutputDev html(source, context, {destination, settings.single_html, pages_written, &stage});
    const bool walked = pdf_walk_pages(pages_, page_count, *this,
                                       [&](int page) { convert_page(html, raster, *doc, page, stage); });
    if (!walked)
        return false;
    html.finish();
    stage.commit();
    return true;
}

void selkin_convertor::convert_page(HtmOutputDev& html, slk_raster_dev& raster, PDFDoc& doc, int page,
                                    pdfr::pdf_stage& stage)
{
    tk_trace(2, "selkin_convertor::convert_page(%d)", page);
    const int number = html.page_counter();

    doc.displayPage(&html, page, kTextResolution, kTextResolution, 0, false, true, false, pdf_abort_check, this);
    doc.processLinks(&html, page);
    html.rethrow_pending();
    if (stop_requested())
        return;

    // Both passes are drawn before the page file is written, so a stop
    // that cuts either short leaves no page file without its picture. An
    // error of the picture's pass is raised once the page file is written.
    // The page's text is composed first: its words are not kept while the
    // picture is drawn.
    html.composePage();
    raster.forget_page();
    doc.displayPage(&raster, page, render_resolution, render_resolution, 0, false, true, false, pdf_abort_check,
                    this);
    if (stop_requested())
        return;
    html.htmEndPage();
    raster.rethrow_pending();
    tk_trace(2, "Right after processing page #%d", page);
    pdfr::pdf_require_page_bitmap(doc, page, render_resolution, raster.page_bitmap());

    // The messages name the picture by its own name, not the temporary's.
    const std::string file_name = (std::filesystem::path(destination) / picture_name(number)).string();
    // Written through the stream of the temporary the stage made.
    errno = 0;
    std::FILE* file = stage.stream(picture_name(number));
    std::string reason;
    const bool written = file != nullptr &&
                         pdfr::pdf_write_page_jpeg(*raster.page_bitmap(), file, &reason) ==
                             pdfr::picture_result::written &&
                         stage.finish(picture_name(number));
    if (!written) {
        tk_trace(1, "Cannot write file %s: %s", file_name.c_str(), reason.c_str());
        if (reason.empty())
            reason = std::strerror(errno != 0 ? errno : EIO);
        throw tk_exception(std::string(kCannotStoreGraphics) + "\n" + file_name + ": " + reason, tk_level::error);
    }
}

}  // namespace selkin
