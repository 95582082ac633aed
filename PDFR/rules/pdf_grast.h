// pdf_guarded_raster_dev: the raster pass of every run. It paints as
// pdf_raster_dev does (thin rules go to the ruling-line processor while one
// exists); an exception raised while a page is drawn (the ruling-line
// processor's checks) is kept instead of travelling through the PDF
// library, and rethrow_pending() raises it once the library's drawing has
// returned.
//
// Glyph-free, it draws no glyph of the page's fonts: the pictures of the
// word-processor and HTML pages lie behind the real text, and the image
// product's graphics-only pictures leave it out. Type 3 glyphs are drawn by
// the page's own drawing operators (the library runs their procedures, not
// drawChar), so they stay, and so do the thin rules; text that clips
// (render modes 4 to 7) still clips what follows it.
//
// Image-free, it decodes and draws no image: a run that writes no picture
// of the page reads nothing of the raster but the rules, and images are
// never rules (they reach the bitmap past stroke and fill). The bytes of
// an inline image are still read past, as the library's own device does,
// so the page's content stream goes on after them.
#pragma once

#include "pdf_pend.h"
#include "pdf_rast.h"

#include <poppler/GfxState.h>

namespace pdfr {

enum class raster_text { drawn, glyph_free };
enum class raster_images { drawn, left_out };

class pdf_guarded_raster_dev : public pdf_raster_dev, public pdf_pending_error {
public:
    pdf_guarded_raster_dev(SplashColorPtr paper_colour, pdf_uline_processor* rules,
                           raster_text text = raster_text::drawn, raster_images images = raster_images::drawn)
        : pdf_raster_dev(paper_colour, rules), text_(text), images_(images)
    {
    }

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
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double origin_x, double origin_y,
                  CharCode code, int bytes, const Unicode* u, int u_len) override
    {
        if (text_ == raster_text::drawn) {
            pdf_raster_dev::drawChar(state, x, y, dx, dy, origin_x, origin_y, code, bytes, u, u_len);
            return;
        }
        // Text that clips (render modes 4 to 7) still adds its glyphs to
        // the clip, as the library does; only the painting is left out.
        const int render = state->getRender();
        if ((render & kClipsRender) == 0)
            return;
        state->setRender(kClipOnlyRender);
        pdf_raster_dev::drawChar(state, x, y, dx, dy, origin_x, origin_y, code, bytes, u, u_len);
        state->setRender(render);
    }

    // Left out, the images go to OutputDev's own operations, which only
    // read an inline image's data past; the masked kinds come back to
    // drawImage.
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                       bool interpolate, bool inline_image) override
    {
        if (images_ == raster_images::drawn)
            pdf_raster_dev::drawImageMask(state, ref, str, width, height, invert, interpolate, inline_image);
        else
            OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inline_image);
    }
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colour_map,
                   bool interpolate, const int* mask_colours, bool inline_image) override
    {
        if (images_ == raster_images::drawn)
            pdf_raster_dev::drawImage(state, ref, str, width, height, colour_map, interpolate, mask_colours,
                                      inline_image);
        else
            OutputDev::drawImage(state, ref, str, width, height, colour_map, interpolate, mask_colours,
                                 inline_image);
    }
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* colour_map, bool interpolate, Stream* mask_str, int mask_width,
                         int mask_height, bool mask_invert, bool mask_interpolate) override
    {
        if (images_ == raster_images::drawn)
            pdf_raster_dev::drawMaskedImage(state, ref, str, width, height, colour_map, interpolate, mask_str,
                                            mask_width, mask_height, mask_invert, mask_interpolate);
        else
            OutputDev::drawMaskedImage(state, ref, str, width, height, colour_map, interpolate, mask_str,
                                       mask_width, mask_height, mask_invert, mask_interpolate);
    }
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colour_map, bool interpolate, Stream* mask_str, int mask_width,
                             int mask_height, GfxImageColorMap* mask_colour_map, bool mask_interpolate) override
    {
        if (images_ == raster_images::drawn)
            pdf_raster_dev::drawSoftMaskedImage(state, ref, str, width, height, colour_map, interpolate, mask_str,
                                                mask_width, mask_height, mask_colour_map, mask_interpolate);
        else
            OutputDev::drawSoftMaskedImage(state, ref, str, width, height, colour_map, interpolate, mask_str,
                                           mask_width, mask_height, mask_colour_map, mask_interpolate);
    }

    bool glyph_free() const { return text_ == raster_text::glyph_free; }
    bool image_free() const { return images_ == raster_images::left_out; }

private:
    static constexpr int kClipsRender = 4;     // render mode bit: the glyphs add to the clip
    static constexpr int kClipOnlyRender = 7;  // add to the clip, paint nothing

    raster_text text_;
    raster_images images_;
};

}  // namespace pdfr
