/*
 * Implements the layout device's guarded text pass, its shared page end and the two-pass drawing
 * of one page. laid_out_page builds regions from the page's blocks and ruled tables, then a column
 * grid over them, and the writers read its filtered regions. Each library callback of
 * pdf_layout_device runs inside guarded, so an exception is held until rethrow_pending.
 * lay_out_page drops covered words, coalesces, repairs lines and hands a laid_out_page to
 * write_page, while a scoped helper clears the rule processor's state on every exit.
 * pdf_draw_layout_page resets the page state, draws the raster pass and then the text pass,
 * raising held errors after each and returning early on a stop.
 */
#include "pdf_ldev.h"

#include "pdf_grast.h"
#include "pdf_pict.h"
#include "pdf_ulin.h"
#include "tk_trace.h"

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

namespace pdfr {

// ---- laid_out_page -----------------------------------------------------------

laid_out_page::laid_out_page(pdfr::TextPage& pageA, const std::vector<pdfr::reg_item>& tablesA,
                             const pdfr::layout_profile& profile, int numberA)
    : page(pageA), tables(tablesA),
      built(page.layout().blocks.data(), static_cast<int>(page.layout().blocks.size()), &tables, profile,
            &page.context()),
      number(numberA)
{
    // This runs after every member is initialized, so built.regions is already filled when the
    // grid reads it.
    grid.build(built.regions, &page.context());
}

std::vector<const pdfr::TextRegion*> laid_out_page::written_regions() const
{
    std::vector<const pdfr::TextRegion*> regions;
    // A region is kept only with a nonzero column count and a non-empty column list; the
    // rotated-text region is left out even when it has columns.
    for (const auto& region : built.regions)
        if (region->nColumns != 0 && !region->columns.empty() && region->id != pdfr::TextRegion::kRotatedRegionId)
            regions.push_back(region.get());
    return regions;
}

const pdfr::TextRegion* laid_out_page::rotated_region() const
{
    // The first region with the rotated id is returned; the result is nullptr when no region has
    // it.
    for (const auto& region : built.regions)
        if (region->id == pdfr::TextRegion::kRotatedRegionId)
            return region.get();
    return nullptr;
}

// ---- pdf_layout_device ----------------------------------------------------------

pdf_layout_device::pdf_layout_device(std::string name, const pdfr::page_context& context,
                                     const layout_device_settings& settings)
    : pdf_text_device(std::move(name), settings.raw_order, context), settings_(settings)
{
    // The covers are collected and handed to the text page so that dropCovered can use them at the
    // page end.
    if (context.profile().dropCoveredText) {
        keep_covers(true);
        text_page().keepCovers(&covers());
    }
}

void pdf_layout_device::startPage(int pageNum, GfxState* state, XRef* xref)
{
    // An exception from table building is held, and the page still starts below.
    guarded([&] {
        tk_trace(1, "%s::startPage(%d)", name().c_str(), pageNum);
        pdfr::pdf_uline_processor* rules = context().rules();
        // Tables are built only when a processor exists, its table flag is set and the settings
        // ask for graph tables.
        if (rules != nullptr && rules->with_tables() && settings_.graph_tables)
            rules->tableBuilding(&context());
    });
    // The text page starts in any case, so a failed page leaves no words
    // of the page before.
    page_started_ = true;
    pdf_text_device::startPage(pageNum, state, xref);
}

void pdf_layout_device::updateFont(GfxState* state)
{
    guarded([&] { pdf_text_device::updateFont(state); });
}

void pdf_layout_device::beginString(GfxState* state, const GooString* s)
{
    guarded([&] {
        tk_trace(1, "%s::beginString(%s)", name().c_str(), s != nullptr ? s->c_str() : "");
        pdf_text_device::beginString(state, s);
    });
}

void pdf_layout_device::endString(GfxState* state)
{
    guarded([&] { pdf_text_device::endString(state); });
}

void pdf_layout_device::drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                                 double originY, CharCode c, int nBytes, const Unicode* u, int uLen)
{
    guarded([&] { pdf_text_device::drawChar(state, x, y, dx, dy, originX, originY, c, nBytes, u, uLen); });
}

void pdf_layout_device::processLink(AnnotLink* link)
{
    // Without the profile's links flag, the link is ignored entirely.
    if (context().profile().links)
        guarded([&] { pdf_text_device::processLink(link); });
}

namespace {

// Forgets the page's rules and tables when the page end is left, also
// when a stop request leaves its layout (page_stopped).
class page_rules_forgotten {
public:
    explicit page_rules_forgotten(pdfr::pdf_uline_processor* rules) : rules_(rules) {}
    ~page_rules_forgotten()
    {
        // The static minimum table top is cleared even when there is no processor.
        pdfr::pdf_uline_processor::clear_min_table_top();
        if (rules_ != nullptr)
            rules_->flush();
    }
    page_rules_forgotten(const page_rules_forgotten&) = delete;
    page_rules_forgotten& operator=(const page_rules_forgotten&) = delete;

private:
    pdfr::pdf_uline_processor* rules_;
};

}  // namespace

void pdf_layout_device::lay_out_page()
{
    tk_trace(2, "%s::rtfEndPage", name().c_str());
    // This is declared first so its destructor runs on every exit from this method, including an
    // exception from write_page.
    const page_rules_forgotten forget(context().rules());
    pdfr::TextPage& page = text_page();
    // Covered words leave before coalescing, so lines are built only from the words that remain.
    page.dropCovered();
    page.coalesce();
    // The count rises before the encoding test, so a page that adds nothing still advances the
    // number: the third page ended gets number 3.
    ++pages_ended_;
    // Without an output encoding the library knows, the page adds nothing.
    if (globalParams != nullptr && globalParams->getTextEncoding() != nullptr) {
        tk_trace(1, "TextPage::dump(pageNum=%d)", pages_ended_);
        repair_lines();
        laid_out_page laid(page, page_tables(), context().profile(), pages_ended_);
        write_page(laid);
    }
}

void pdf_draw_layout_page(PDFDoc& doc, pdfr::pdf_guarded_raster_dev& raster, pdf_layout_device& device, int page,
                          double render_dpi, bool (*abort_check)(void* data), void* abort_data)
{
    // With no abort callback, this never reports a stop.
    const auto stopped = [&] { return abort_check != nullptr && abort_check(abort_data); };
    raster.forget_page();
    // The flag is cleared so that page_started afterwards tells about this page only.
    device.forget_page_start();
    // The raster pass goes first, so the processor holds the page's thin rules before the text
    // pass's startPage builds tables.
    doc.displayPage(&raster, page, render_dpi, render_dpi, 0, false, true, false, abort_check, abort_data);
    raster.rethrow_pending();
    if (stopped())
        return;
    doc.displayPage(&device, page, pdf_text_device::kTextDpi, pdf_text_device::kTextDpi, 0, false, true, true,
                    abort_check, abort_data);
    device.rethrow_pending();
    if (stopped())
        return;
    // This is checked only after both stop tests, so a page cut short by a stop is never raised as
    // damaged.
    pdf_require_page_drawn(page, device.page_started());
    if (device.context().profile().links) {
        // Held errors from the link pass are raised as well.
        doc.processLinks(&device, page);
        device.rethrow_pending();
    }
}

}  // namespace pdfr
