// pdf_raster_dev: the raster pass's device.
//
// It paints a page like the PDF library's own raster device (RGB, 8 bits a
// channel, rows top down) except that thin rules drawn on the page bitmap
// are not painted: their pixel boxes go to the ruling-line processor
// (pdf_uline_processor) with what
// they would have painted, and the layout decides later whether they are
// underlines, table borders or pixels after all. Without a processor (the
// image run) it paints everything as the library does.
#pragma once

#include <poppler/SplashOutputDev.h>

class SplashBitmap;

namespace pdfr {

class pdf_uline_processor;

// Lays an RGB bitmap drawn with coverage (its alpha plane) on paper of
// `paper` (three bytes), leaving the same bytes as the library's own
// compositing: where nothing was drawn the paper, where the coverage is
// full the drawing, and in between their blend; the alpha plane ends
// opaque. False, with the bitmap untouched, for a bitmap this cannot lay
// (another colour mode, no alpha plane, rows stored bottom up).
bool pdf_lay_on_paper(SplashBitmap& bitmap, const unsigned char* paper);

class pdf_raster_dev : public SplashOutputDev {
public:
    // The page starts filled with `paper_colour` (three bytes, RGB). rules:
    // the run's ruling-line processor, which the thin rules are deferred
    // to; none: every path is painted as the library paints it.
    pdf_raster_dev(SplashColorPtr paper_colour, pdf_uline_processor* rules);
    ~pdf_raster_dev() override;

    pdf_raster_dev(const pdf_raster_dev&) = delete;
    pdf_raster_dev& operator=(const pdf_raster_dev&) = delete;

    void startPage(int page_number, GfxState* state, XRef* document_xref) override;
    // Lays the finished page on its paper as the library does, with the
    // paper's long untouched stretches and the opaque ones passed over in
    // whole runs (pdf_lay_on_paper).
    void endPage() override;

    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;

    // Directly drawn tiling pattern cells and Type 3 glyph procedures land
    // on the page bitmap too; nothing of theirs is ever deferred.
    void updatePatternOpacity(GfxState* state) override;
    void clearPatternOpacity(GfxState* state) override;
    bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code, const Unicode* u,
                        int uLen) override;
    void endType3Char(GfxState* state) override;

    // The bitmap of the current page, captured at its start; none when the
    // library drew no page since forget_page (a page it cannot load).
    SplashBitmap* page_bitmap() const { return page_bitmap_; }
    // Called before a page is drawn.
    void forget_page() { page_bitmap_ = nullptr; }

private:
    // True when the current drawing lands on the page itself.
    bool on_page();
    // Each returns true when it deferred something and painted the rest,
    // false when the library's own operation is still to paint all of it.
    bool stroke_hairline(GfxState* state, pdf_uline_processor& lines);
    bool stroke_outline(GfxState* state, pdf_uline_processor& lines);
    bool fill_area(GfxState* state, pdf_uline_processor& lines);

    pdf_uline_processor* rules_;
    unsigned char paper_[3] = {};  // RGB
    bool has_paper_ = false;
    SplashBitmap* page_bitmap_ = nullptr;
    int pattern_depth_ = 0;  // tiling pattern cells drawn directly
    int glyph_depth_ = 0;    // Type 3 glyph procedures being run
};

} // namespace pdfr
