// pdf_guarded_raster_dev: the raster pass of the runs that lay pages out
// (spreadsheet, XML). It paints as pdf_raster_dev does; an exception raised
// while a page is drawn (the ruling-line processor's checks) is kept
// instead of travelling through the PDF library, and rethrow_pending()
// raises it once the library's drawing has returned.
#pragma once

#include "pdf_rast.h"

#include <exception>

namespace pdfr {

class pdf_guarded_raster_dev : public pdf_raster_dev {
public:
    explicit pdf_guarded_raster_dev(SplashColorPtr paper_colour) : pdf_raster_dev(paper_colour) {}

    void startPage(int page_number, GfxState* state, XRef* document_xref) override
    {
        pending_ = nullptr;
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

    void rethrow_pending()
    {
        if (pending_) {
            std::exception_ptr e = pending_;
            pending_ = nullptr;
            std::rethrow_exception(e);
        }
    }

private:
    template <class Callback>
    void guarded(Callback&& callback)
    {
        if (pending_)
            return;
        try {
            callback();
        } catch (...) {
            pending_ = std::current_exception();
        }
    }

    std::exception_ptr pending_;
};

}  // namespace pdfr
