/*
 * Guards the text callbacks of the layout pass so that an exception is kept instead of passing
 * through the PDF library. It also draws one layout page in two passes: the raster pass first,
 * then the text pass at the text resolution. After each pass, any error kept during that pass is
 * raised.
 */
#include "pdf_ldev.h"

#include "pdf_grast.h"
#include "pdf_ulin.h"
#include "tk_trace.h"

#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

void pdf_layout_device::startPage(int pageNum, GfxState* state, XRef* xref)
{
    guarded([&] {
        tk_trace(1, "%s::startPage(%d)", name().c_str(), pageNum);
        // Tables are built only when the ruling-line processor exists, it is set up for tables,
        // and the product's graph_tables() agrees. This runs when the text pass starts the page,
        // after the raster pass has already handed over this page's rules.
        if (pdfr::pdf_uline_processor::exists() && pdfr::pdf_uline_processor::get().with_tables() &&
            graph_tables())
            pdfr::pdf_uline_processor::get().tableBuilding();
    });
    // The text page starts in any case, so a failed page leaves no words
    // of the page before.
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

void pdf_draw_layout_page(PDFDoc& doc, pdfr::pdf_guarded_raster_dev& raster, pdf_layout_device& device, int page,
                          double render_dpi)
{
    // The raster pass must come first, because its thin rules feed the ruling-line processor that
    // the text pass's startPage uses to build tables.
    doc.displayPage(&raster, page, render_dpi, render_dpi, 0, false, true, false);
    // An error kept during the raster pass is raised here, before the text pass begins, so the
    // text pass never runs on a page whose raster drawing failed.
    raster.rethrow_pending();
    doc.displayPage(&device, page, pdf_text_device::kTextDpi, pdf_text_device::kTextDpi, 0, false, true, true);
    device.rethrow_pending();
}
