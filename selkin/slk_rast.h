// slk_raster_dev: the HTML product's background pass. Its picture lies
// behind the page's text lines, so it leaves out every glyph whose text
// the page writes, Type 3 glyphs included; it keeps the characters the
// page leaves out as vertical and the glyphs whose text the page does not
// give (htm_glyph.h), in any font, which only the picture can show.
// Drawings and images are drawn as the switches say, filled rules thinner
// than a point on the pixel of the page a viewer fills for them (see
// htm_rule.h). Clipping is never left out, so what is drawn stays where
// the page clips it.
#pragma once

#include "htm_glyph.h"
#include "htm_rule.h"
#include "htm_vert.h"
#include "slk_conv.h"

#include "pdf_grast.h"

#include <poppler/GfxState.h>
#include <poppler/OutputDev.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashPattern.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace selkin {

class slk_raster_dev : public pdfr::pdf_guarded_raster_dev {
public:
    // The HTML run collects no rules: every path is painted.
    slk_raster_dev(SplashColorPtr paper, const slk_settings& settings, double scale)
        : pdf_guarded_raster_dev(paper, nullptr, pdfr::raster_text::glyph_free), settings_(settings), scale_(scale)
    {
    }

    // The page's pixels over the picture: a point of the page, the
    // picture's size and the page's as the browser shows the picture (its
    // size in points rounded up, as the page file sizes it).
    void startPage(int page_number, GfxState* state, XRef* document_xref) override
    {
        glyphs_.clear();
        pdf_guarded_raster_dev::startPage(page_number, state, document_xref);
        grid_ = {scale_, 0, 0, 0, 0};
        const SplashBitmap* picture = getBitmap();
        if (state == nullptr || picture == nullptr || !(scale_ > 0))
            return;
        grid_.picture_width = picture->getWidth();
        grid_.picture_height = picture->getHeight();
        grid_.shown_width = std::ceil(state->getPageWidth() / scale_ - kShownSizeSlack);
        grid_.shown_height = std::ceil(state->getPageHeight() / scale_ - kShownSizeSlack);
    }

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double origin_x, double origin_y,
                  CharCode code, int bytes, const Unicode* u, int u_len) override
    {
        if (htm_advance_is_vertical(state->getCTM(), dx, dy, scale_) ||
            glyphs_.place(state->getFont(), code, u, u_len) == glyph_place::picture)
            pdfr::pdf_raster_dev::drawChar(state, x, y, dx, dy, origin_x, origin_y, code, bytes, u, u_len);
        else
            pdf_guarded_raster_dev::drawChar(state, x, y, dx, dy, origin_x, origin_y, code, bytes, u, u_len);
    }

    // A Type 3 glyph is drawn by its own procedure, which the library runs
    // unless the device says the glyph is done: a glyph whose text the
    // page writes is done here. The library gives the glyph's own matrix
    // as the state's, and the advance through it; the string's matrix
    // was kept when its operator began.
    void beginStringOp(GfxState* state) override
    {
        pdf_guarded_raster_dev::beginStringOp(state);
        const double* m = state->getCTM();
        string_ctms_.push_back({m[0], m[1], m[2], m[3], m[4], m[5]});
    }
    void endStringOp(GfxState* state) override
    {
        if (!string_ctms_.empty())
            string_ctms_.pop_back();
        pdf_guarded_raster_dev::endStringOp(state);
    }
    bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code, const Unicode* u,
                        int u_len) override
    {
        double user_dx = 0, user_dy = 0;
        if (!string_ctms_.empty() && user_advance(state, dx, dy, user_dx, user_dy) &&
            !htm_advance_is_vertical(string_ctms_.back().data(), user_dx, user_dy, scale_) &&
            glyphs_.place(state->getFont(), code, u, u_len) != glyph_place::picture)
            return true;
        return pdf_guarded_raster_dev::beginType3Char(state, x, y, dx, dy, code, u, u_len);
    }

    // A solid line thinner than a point, across or down, is painted as the
    // rectangles a viewer fills for it (htm_stroked_rules), in the line's
    // colour and opacity.
    void stroke(GfxState* state) override
    {
        if (!settings_.convert_graphics)
            return;
        // The rules are painted by the library's fill, which paints nothing
        // where the fill colour space marks nothing: such a line is
        // stroked as it is.
        double dash_start = 0;
        std::unique_ptr<GfxPath> rules;
        if (state->getLineDash(&dash_start).empty() && !state->getStrokeColorSpace()->isNonMarking() &&
            !state->getFillColorSpace()->isNonMarking() && getSplash() != nullptr)
            rules = htm_stroked_rules(*state->getPath(), state->getCTM(), state->getTransformedLineWidth(),
                                      state->getLineCap() == 0, grid_);
        if (!rules) {
            pdf_guarded_raster_dev::stroke(state);
            return;
        }
        // Filled in the stroke's paint: the painter's fill paint is lent
        // and given back.
        Splash& painter = *getSplash();
        struct restore {
            Splash& painter;
            SplashPattern* pattern;
            SplashCoord alpha;
            ~restore()
            {
                painter.setFillPattern(pattern);
                painter.setFillAlpha(alpha);
            }
        } own{painter, painter.getFillPattern()->copy(), painter.getFillAlpha()};
        painter.setFillPattern(painter.getStrokePattern()->copy());
        painter.setFillAlpha(painter.getStrokeAlpha());
        with_path(state, std::move(rules), [&] { pdf_guarded_raster_dev::fill(state); });
    }
    void fill(GfxState* state) override
    {
        if (settings_.convert_graphics)
            with_thick_rules(state, [&] { pdf_guarded_raster_dev::fill(state); });
    }
    void eoFill(GfxState* state) override
    {
        if (settings_.convert_graphics)
            with_thick_rules(state, [&] { pdf_guarded_raster_dev::eoFill(state); });
    }
    // A shading left out is one the device took care of: the library then
    // draws no fallback of its own.
    bool functionShadedFill(GfxState* state, GfxFunctionShading* shading) override
    {
        return !settings_.convert_graphics || pdf_guarded_raster_dev::functionShadedFill(state, shading);
    }
    bool axialShadedFill(GfxState* state, GfxAxialShading* shading, double t_min, double t_max) override
    {
        return !settings_.convert_graphics || pdf_guarded_raster_dev::axialShadedFill(state, shading, t_min, t_max);
    }
    bool radialShadedFill(GfxState* state, GfxRadialShading* shading, double t_min, double t_max) override
    {
        return !settings_.convert_graphics || pdf_guarded_raster_dev::radialShadedFill(state, shading, t_min, t_max);
    }
    bool gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading* shading) override
    {
        return !settings_.convert_graphics || pdf_guarded_raster_dev::gouraudTriangleShadedFill(state, shading);
    }

    // Images left out still have their inline data read past (the base
    // device's own behaviour).
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                       bool interpolate, bool inline_img) override
    {
        if (settings_.convert_pictures)
            pdf_guarded_raster_dev::drawImageMask(state, ref, str, width, height, invert, interpolate, inline_img);
        else
            OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inline_img);
    }
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* color_map,
                   bool interpolate, const int* mask_colors, bool inline_img) override
    {
        if (settings_.convert_pictures)
            pdf_guarded_raster_dev::drawImage(state, ref, str, width, height, color_map, interpolate, mask_colors,
                                              inline_img);
        else
            OutputDev::drawImage(state, ref, str, width, height, color_map, interpolate, mask_colors, inline_img);
    }
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* color_map, bool interpolate, Stream* mask_str, int mask_width,
                         int mask_height, bool mask_invert, bool mask_interpolate) override
    {
        if (settings_.convert_pictures)
            pdf_guarded_raster_dev::drawMaskedImage(state, ref, str, width, height, color_map, interpolate, mask_str,
                                                    mask_width, mask_height, mask_invert, mask_interpolate);
    }
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* color_map, bool interpolate, Stream* mask_str, int mask_width,
                             int mask_height, GfxImageColorMap* mask_color_map, bool mask_interpolate) override
    {
        if (settings_.convert_pictures)
            pdf_guarded_raster_dev::drawSoftMaskedImage(state, ref, str, width, height, color_map, interpolate,
                                                        mask_str, mask_width, mask_height, mask_color_map,
                                                        mask_interpolate);
    }

private:
    // Draws the state's path with its thin rules on the pixel of the page
    // a viewer fills for them (htm_rule.h).
    template <class Draw>
    void with_thick_rules(GfxState* state, Draw draw)
    {
        // The share of a pixel the fill colour must cover to read as ink:
        // the viewer shows a pixel covered by a share s as s^kViewerGamma
        // of the colour.
        GfxRGB rgb;
        state->getFillRGB(&rgb);
        const double darkness = kWhite * (1 - (kRedLight * colToDbl(rgb.r) + kGreenLight * colToDbl(rgb.g) +
                                               kBlueLight * colToDbl(rgb.b)));
        const double ink_share = darkness > 0 ? std::pow((kWhite - kInkGrey) / darkness, 1 / kViewerGamma) : kNoShare;
        std::unique_ptr<GfxPath> wide = htm_thickened_rules(*state->getPath(), state->getCTM(), grid_, ink_share);
        if (!wide) {
            draw();
            return;
        }
        with_path(state, std::move(wide), draw);
    }

    // Draws with `path` as the state's path, then gives the state its own
    // path back: the library may still clip with it.
    template <class Draw>
    static void with_path(GfxState* state, std::unique_ptr<GfxPath> path, Draw draw)
    {
        struct restore {
            GfxState* state;
            GfxPath* path;
            ~restore() { state->setPath(path); }
        } own{state, state->getPath()->copy()};
        state->setPath(path.release());
        draw();
    }

    // The advance of a Type 3 glyph in user space (the drawing characters'
    // dx, dy) from the device advance the library gives through the
    // glyph's matrix; false when that matrix has no inverse.
    static bool user_advance(GfxState* state, double device_dx, double device_dy, double& dx, double& dy)
    {
        const double* g = state->getCTM();
        const double det = g[0] * g[3] - g[1] * g[2];
        if (!(std::fabs(det) > 0) || !std::isfinite(det))
            return false;
        // Text space, then through the text matrix.
        const double tx = (g[3] * device_dx - g[2] * device_dy) / det;
        const double ty = (g[0] * device_dy - g[1] * device_dx) / det;
        state->textTransformDelta(tx, ty, &dx, &dy);
        return std::isfinite(dx) && std::isfinite(dy);
    }

    // Points the page's size in points may exceed a whole number by and
    // still be that number (the picture's size divided back).
    static constexpr double kShownSizeSlack = 1e-6;
    // A pixel reads as ink under this grey (of kWhite); a colour's grey
    // weighs its components by their light.
    static constexpr double kWhite = 255;
    static constexpr double kInkGrey = 160;
    static constexpr double kRedLight = 0.299;
    static constexpr double kGreenLight = 0.587;
    static constexpr double kBlueLight = 0.114;
    static constexpr double kNoShare = 2;  // more than a whole pixel: never ink
    // The viewer's anti-aliasing shows a pixel a shape covers in part
    // darker by this power of the share it covers.
    static constexpr double kViewerGamma = 1.5;

    const slk_settings& settings_;
    double scale_;  // device pixels a point
    htm_glyph_judge glyphs_;  // which glyphs the page writes, as its text pass decides too
    htm_pixel_grid grid_{};
    std::vector<std::array<double, 6>> string_ctms_;  // of the string operators being drawn
};

}  // namespace selkin
