// pdf_guarded_raster_dev: the raster pass of the runs that lay pages out
// (spreadsheet, XML). It paints as pdf_raster_dev does; an exception raised
// while a page is drawn (the ruling-line processor's checks) is kept
// instead of travelling through the PDF library, and rethrow_pending()
// raises it once the library's drawing has returned.
#pragma once

#include "pdf_pend.h"
#include "pdf_rast.h"

namespace pdfr {

class pdf_guarded_raster_dev : public pdf_raster_dev, public pdf_pending_error {
public:
    explicit pdf_guarded_raster_dev(SplashColorPtr paper_colour) : pdf_raster_dev(paper_colour) {}

    void startPage(int page_number, GfxState* state, XRef* document_xref) override
    {
        forget_pending();
        pdf_raster_dev::startPage(page_number, state, document_xref);
    }
    void stroke(GfxState* state) override
    {
        guarded([&] { pdf_raster_dev::stroke(state); });
    }
    void fill(GfxState* state) override
    {
        guarded([&] { pdf_raster_dev::fill(state); });
    }
    void eoFill(GfxState* state) override
    {
        guarded([&] { pdf_raster_dev::eoFill(state); });
    }
};

}  // namespace pdfr
