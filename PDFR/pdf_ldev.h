// pdf_layout_device: the 72-dpi pass of the products that lay pages out
// (spreadsheet, XML): the shared text pass, with the page's ruled tables
// built by the ruling-line processor when the page starts (while the
// product wants them), and every callback of the PDF library guarded, so
// that no exception travels through the library: the first one is kept
// and rethrow_pending() raises it once the drawing has returned.
// Drawings and links are not part of these products' output.
#pragma once

#include "pdf_pend.h"
#include "pdf_tdev.h"

#include <string>
#include <utility>

class PDFDoc;
namespace pdfr {
class pdf_guarded_raster_dev;
}

class pdf_layout_device : public pdf_text_device, public pdf_pending_error {
public:
    pdf_layout_device(std::string name, bool rawOrder) : pdf_text_device(std::move(name), rawOrder) {}

    void startPage(int pageNum, GfxState* state, XRef* xref) override;
    void updateFont(GfxState* state) override;
    void beginString(GfxState* state, const GooString* s) override;
    void endString(GfxState* state) override;
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode c, int nBytes, const Unicode* u, int uLen) override;
    void stroke(GfxState*) override {}
    void fill(GfxState*) override {}
    void eoFill(GfxState*) override {}
    void processLink(AnnotLink*) override {}

protected:
    // True while the product recognises ruled tables.
    virtual bool graph_tables() const { return true; }
};

// Draws one page of a layout run: at render_dpi into the raster device,
// whose thin rules go to the ruling-line processor, then at the text
// resolution into the device. An error met inside either drawing is raised
// once that drawing has returned.
void pdf_draw_layout_page(PDFDoc& doc, pdfr::pdf_guarded_raster_dev& raster, pdf_layout_device& device, int page,
                          double render_dpi);
