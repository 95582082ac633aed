// The raster hooks: which strokes and fills of a page become deferred rules.
//
// Every decision is made in device pixels of the page bitmap (150 dpi,
// origin top left, y down) from the numbers the PDF library paints with;
// whatever is not deferred is painted by the library itself.
//
// Stroke. The processor is armed for a path of one subpath of two points.
//   - Hairline (line width 0; in the word-processor and HTML builds any
//     width up to kHairlineMaxWidth device pixels). The segment is dashed
//     the way the library dashes it, and each piece's transformed end points
//     are floored. A horizontal piece that is not wholly outside the clip is
//     deferred while armed; a steep piece (|dx/dy| <= 1) only with tables,
//     narrower than kUprightRuleWidth and taller than kUprightRuleHeight;
//     shallow pieces are painted. Deferring disarms it, so at most the
//     first visible piece goes; the other pieces are then stroked through
//     the library with the dash switched off, which paints exactly what the
//     dashed stroke paints for them.
//   - Wide. The outline is the library's own (Splash::makeStrokePath). The
//     full build tests it as one area; the word-processor and HTML builds
//     test each of its subpaths (one per dash or segment piece, one per
//     join) and fill the pieces they keep with the stroke's paint.
// Fill. The processor is armed for a path of one subpath. An even-odd
//   fill leaves the arming alone. Both pass the area test.
//
// Area test. The box is the one the library's scan converter uses (rebuilt
// in pdf_rgeo): points transformed, stroke-adjust hints applied, curves
// flattened, anti-aliased coordinates floored, rows limited to the clip's.
// A filled rectangle gets its hints as in Splash::fillWithPattern, so a
// rectangle five rows high has y_max - y_min = 4. The area is deferred when
// the box lies wholly inside the clip (a rectangle clip, no rows cut off)
// and is a bar:
//
//        x_min                    x_max
//   y_min  +------------------------+   without tables: armed and
//          |                        |     y_max - y_min < kBarThickness
//   y_max  +------------------------+   with tables: y_max - y_min < kBarThickness
//                                         and x_max - x_min > kBarLength, or
//                                         the same with x and y exchanged
//
// The full build tests only anti-aliased areas (the library's default);
// the other builds test every area and trace its box.
//
// Clip classification is the library's rectangle test rebuilt from the
// clip's inline getters: a clip made of paths is never "wholly inside", so
// under such a clip only hairlines are deferred, and their repaint keeps
// to the clip's rectangle rather than its paths.
//
// Nothing is deferred unless the library draws into the page bitmap
// captured at startPage: transparency groups, soft masks, tiling patterns
// and cached Type 3 glyphs have bitmaps of their own, and pattern cells or
// Type 3 glyph procedures drawn straight onto the page are counted out.
//
// Where this may differ from the library: coordinates that are not finite
// or lie beyond kCoordinateLimit are never deferred; a dash pattern cutting
// a segment into more than kMaxDashPieces pieces is left to the library;
// the library's minimum line width and thin-line modes are assumed off, as
// this device leaves them; the pieces kept from a partly deferred wide
// stroke keep only the stroke-adjust hints that lie wholly within them.
#include "pdf_rast.h"

#include "pdf_rgeo.h"
#include "pdf_ulin.h"
#include "tk_trace.h"

#include <poppler/GfxState.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>
#include <splash/SplashMath.h>
#include <splash/SplashPath.h>
#include <splash/SplashPattern.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pdfr {

using namespace splash_geometry;

namespace {

constexpr double kHairlineMaxWidth = 1;          // device pixels (word-processor, HTML)
constexpr int kUprightRuleWidth = 5;             // pixels: a steep hairline narrower than this
constexpr int kUprightRuleHeight = 10;           // pixels: ... and taller than this is deferred
constexpr int kBarThickness = 5;                 // pixels: a bar is thinner than this
constexpr int kBarLength = 10;                   // pixels: a bar with tables is longer than this

// ---- deferral ------------------------------------------------------------------------

void defer_rule(pdf_uline_processor& lines, int x_min, int x_max, int y_min, int y_max, SplashPattern* paint,
                SplashCoord alpha, SplashClip& clip, bool no_clip)
{
    auto stroke = std::make_unique<pending_stroke>();
    SplashColor colour{};
    if (paint != nullptr)
        paint->getColor(0, 0, colour);
    stroke->r = colour[0];
    stroke->g = colour[1];
    stroke->b = colour[2];
    stroke->alpha = alpha;
    stroke->no_clip = no_clip;
    stroke->clip_x_min = clip.getXMinI();
    stroke->clip_y_min = clip.getYMinI();
    stroke->clip_x_max = clip.getXMaxI();
    stroke->clip_y_max = clip.getYMaxI();
    lines.set_line(x_min, x_max, y_min, y_max, std::move(stroke));
    lines.disarm();
}

// The area test; defers the area and returns true when it is a rule.
bool defer_area(pdf_uline_processor& lines, const pixel_box& box, SplashPattern* paint, SplashCoord alpha,
                SplashClip& clip)
{
    if (box.empty)
        return false;
    if (lines.build() != uline_build::full) {
        tk_trace(1, "Splash::fillWithPattern");
        tk_trace(1, "xmin=%d, ymin=%d, xmax=%d, ymax=%d", box.x_min, box.y_min, box.x_max, box.y_max);
    }
    if (box.rows_cut || !rect_inside(clip, box.x_min, box.y_min, box.x_max, box.y_max))
        return false;
    const int width = box.x_max - box.x_min;
    const int height = box.y_max - box.y_min;
    const bool flat = height < kBarThickness;
    const bool rule = lines.with_tables()
                          ? (width < kBarThickness && height > kBarLength) || (flat && width > kBarLength)
                          : lines.armed() && flat;
    if (!rule)
        return false;
    defer_rule(lines, box.x_min, box.x_max, box.y_min, box.y_max, paint, alpha, clip, true);
    return true;
}

// The line width in device pixels, approximated as the library does: half
// the longer diagonal of the transformed unit square.
SplashCoord device_line_width(Splash& splash)
{
    const SplashCoord* m = splash.getMatrix();
    const SplashCoord d1 = (m[0] + m[2]) * (m[0] + m[2]) + (m[1] + m[3]) * (m[1] + m[3]);
    const SplashCoord d2 = (m[0] - m[2]) * (m[0] - m[2]) + (m[1] - m[3]) * (m[1] - m[3]);
    return splashSqrt(std::max(d1, d2) * 0.5) * splash.getLineWidth();
}

// Fills `area` with the stroke's paint and opacity, as the library fills a
// wide stroke's outline.
void fill_with_stroke_paint(Splash& splash, SplashPath& area)
{
    SplashPattern* fill_paint = splash.getFillPattern()->copy();
    const SplashCoord fill_alpha = splash.getFillAlpha();
    splash.setFillPattern(splash.getStrokePattern()->copy());
    splash.setFillAlpha(splash.getStrokeAlpha());
    splash.fill(&area, false);
    splash.setFillPattern(fill_paint);
    splash.setFillAlpha(fill_alpha);
}

} // namespace

namespace {

constexpr std::size_t kRun = 8;  // coverage bytes tested at once
constexpr int kChannels = 3;     // bytes of an RGB pixel
constexpr int kOpaque = 255;

// (value / 255) rounded as the library rounds it.
unsigned char div255(int value)
{
    return static_cast<unsigned char>((value + (value >> 8) + 0x80) >> 8);
}

} // namespace

bool pdf_lay_on_paper(SplashBitmap& bitmap, const unsigned char* paper)
{
    unsigned char* alpha = bitmap.getAlphaPtr();
    unsigned char* data = bitmap.getDataPtr();
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    const std::ptrdiff_t row_size = bitmap.getRowSize();
    if (bitmap.getMode() != splashModeRGB8 || alpha == nullptr || data == nullptr || width <= 0 || height <= 0 ||
        row_size < static_cast<std::ptrdiff_t>(width) * kChannels)
        return false;
    unsigned char run_of_paper[kRun * kChannels];
    for (std::size_t i = 0; i < sizeof run_of_paper; ++i)
        run_of_paper[i] = paper[i % kChannels];
    const auto columns = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        unsigned char* pixels = data + y * row_size;
        const unsigned char* coverage = alpha + static_cast<std::size_t>(y) * columns;
        std::size_t x = 0;
        while (x < columns) {
            if (x + kRun <= columns) {
                std::uint64_t run = 0;
                std::memcpy(&run, coverage + x, kRun);
                if (run == 0) {
                    // Mostly the paper the page was cleared to: written
                    // only where it is not, which spares the memory the
                    // writing of a whole page's bytes.
                    unsigned char* p = pixels + x * kChannels;
                    if (std::memcmp(p, run_of_paper, sizeof run_of_paper) != 0)
                        std::memcpy(p, run_of_paper, sizeof run_of_paper);
                    x += kRun;
                    continue;
                }
                if (run == ~std::uint64_t{0}) {
                    x += kRun;
                    continue;
                }
            }
            const int a = coverage[x];
            unsigned char* p = pixels + x * kChannels;
            if (a == 0) {
                p[0] = paper[0];
                p[1] = paper[1];
                p[2] = paper[2];
            } else if (a != kOpaque) {
                const int rest = kOpaque - a;
                for (int c = 0; c < kChannels; ++c)
                    p[c] = div255(rest * paper[c] + a * p[c]);
            }
            ++x;
        }
    }
    std::memset(alpha, kOpaque, columns * static_cast<std::size_t>(height));
    return true;
}

pdf_raster_dev::pdf_raster_dev(SplashColorPtr paper_colour, pdf_uline_processor* rules)
    : SplashOutputDev(splashModeRGB8, 1, false, paper_colour, true), rules_(rules)
{
    has_paper_ = paper_colour != nullptr;
    if (has_paper_)
        std::copy_n(paper_colour, kChannels, paper_);
}

// The library lays the page on its paper at its end when the device has a
// paper colour (without one it keeps the alpha channel); a page whose
// painter is not on the page bitmap (a transparency group left open) goes
// to the library as it is.
void pdf_raster_dev::endPage()
{
    Splash* painter = getSplash();
    SplashBitmap* page = getBitmap();
    if (!has_paper_ || painter == nullptr || page == nullptr || painter->getBitmap() != page ||
        !pdf_lay_on_paper(*page, paper_))
        SplashOutputDev::endPage();
}

pdf_raster_dev::~pdf_raster_dev() = default;

void pdf_raster_dev::startPage(int page_number, GfxState* state, XRef* document_xref)
{
    SplashOutputDev::startPage(page_number, state, document_xref);
    page_bitmap_ = getBitmap();
    pattern_depth_ = 0;
    glyph_depth_ = 0;
}

bool pdf_raster_dev::on_page()
{
    Splash* painter = getSplash();
    return painter != nullptr && page_bitmap_ != nullptr && painter->getBitmap() == page_bitmap_ &&
           pattern_depth_ == 0 && glyph_depth_ == 0;
}

void pdf_raster_dev::stroke(GfxState* state)
{
    tk_trace(1, "SplashOutputDev::stroke");
    if (rules_ == nullptr) {
        SplashOutputDev::stroke(state);
        return;
    }
    pdf_uline_processor& lines = *rules_;
    if (lines.build() == uline_build::full && state->getStrokeColorSpace()->isNonMarking())
        return;
    const GfxPath* path = state->getPath();
    lines.arm(path->getNumSubpaths() == 1 && path->getSubpath(0)->getNumPoints() == 2);
    bool done = false;
    if (on_page() && !state->getStrokeColorSpace()->isNonMarking()) {
        Splash& painter = *getSplash();
        const bool hairline = lines.build() == uline_build::full ? painter.getLineWidth() == 0
                                                                 : device_line_width(painter) <= kHairlineMaxWidth;
        done = hairline ? stroke_hairline(state, lines) : stroke_outline(state, lines);
    }
    if (!done)
        SplashOutputDev::stroke(state);
}

void pdf_raster_dev::fill(GfxState* state)
{
    tk_trace(1, "SplashOutputDev::fill");
    if (rules_ == nullptr) {
        SplashOutputDev::fill(state);
        return;
    }
    pdf_uline_processor& lines = *rules_;
    lines.arm(state->getPath()->getNumSubpaths() == 1);
    if (!fill_area(state, lines))
        SplashOutputDev::fill(state);
}

void pdf_raster_dev::eoFill(GfxState* state)
{
    if (rules_ == nullptr) {
        SplashOutputDev::eoFill(state);
        return;
    }
    pdf_uline_processor& lines = *rules_;
    if (!fill_area(state, lines))
        SplashOutputDev::eoFill(state);
}

bool pdf_raster_dev::stroke_hairline(GfxState* state, pdf_uline_processor& lines)
{
    if (!lines.armed())
        return false;
    const GfxSubpath* sub = state->getPath()->getSubpath(0);
    double phase = 0;
    std::vector<SplashCoord> dash;
    for (double d : state->getLineDash(&phase))
        dash.push_back(std::max(d, 0.0));
    const auto pieces = dash_pieces({sub->getX(0), sub->getY(0), sub->getX(1), sub->getY(1)}, dash, phase);
    if (!pieces)
        return false;

    Splash& painter = *getSplash();
    SplashClip& clip = *painter.getClip();
    const SplashCoord* m = painter.getMatrix();
    std::optional<std::size_t> deferred;
    for (std::size_t k = 0; k < pieces->size() && lines.armed(); ++k) {
        const user_segment& piece = (*pieces)[k];
        device_point a = to_device(m, piece.x0, piece.y0);
        device_point b = to_device(m, piece.x1, piece.y1);
        if (!decidable(a) || !decidable(b))
            return false;
        if (a.y > b.y)
            std::swap(a, b);
        const int x0 = splashFloor(a.x);
        const int y0 = splashFloor(a.y);
        const int x1 = splashFloor(b.x);
        const int y1 = splashFloor(b.y);
        const int left = std::min(x0, x1);
        const int right = std::max(x0, x1);
        if (rect_outside(clip, left, y0, right, y1))
            continue;
        if (y0 != y1) {
            const bool shallow = splashAbs((b.x - a.x) / (b.y - a.y)) > 1;
            if (shallow || !lines.with_tables() || right - left >= kUprightRuleWidth || y1 - y0 <= kUprightRuleHeight)
                continue;
        }
        defer_rule(lines, left, right, y0, y1, painter.getStrokePattern(), painter.getStrokeAlpha(), clip,
                   rect_inside(clip, left, y0, right, y1));
        deferred = k;
    }
    if (!deferred)
        return false;

    SplashPath rest;
    for (std::size_t k = 0; k < pieces->size(); ++k) {
        if (k == *deferred)
            continue;
        rest.moveTo((*pieces)[k].x0, (*pieces)[k].y0);
        rest.lineTo((*pieces)[k].x1, (*pieces)[k].y1);
    }
    if (rest.getLength() > 0) {
        painter.setLineDash(std::vector<SplashCoord>{}, 0);
        painter.stroke(&rest);
        updateLineDash(state);
    }
    return true;
}

bool pdf_raster_dev::stroke_outline(GfxState* state, pdf_uline_processor& lines)
{
    Splash& painter = *getSplash();
    const bool whole = lines.build() == uline_build::full;
    const bool antialias = painter.getVectorAntialias();
    if (whole && !antialias)
        return false;
    SplashPath centre = splash_path_of(state->getPath(), false);
    if (centre.getLength() == 0)
        return false;
    const std::unique_ptr<SplashPath> outline(painter.makeStrokePath(&centre, painter.getLineWidth(), true));
    const std::vector<path_point> points = points_of(*outline);
    const std::vector<SplashPathHint> hints = hints_of(*outline);
    const std::optional<device_area> area = device_area::make(points, hints, painter.getMatrix());
    if (points.empty() || !area)
        return false;

    SplashClip& clip = *painter.getClip();
    if (whole)
        return defer_area(lines, area->box(0, points.size(), painter.getFlatness(), antialias, clip),
                          painter.getStrokePattern(), painter.getStrokeAlpha(), clip);

    std::vector<bool> deferred(points.size(), false);
    bool any = false;
    for (const auto& [first, end] : subpaths_of(points)) {
        if (!defer_area(lines, area->box(first, end, painter.getFlatness(), antialias, clip),
                        painter.getStrokePattern(), painter.getStrokeAlpha(), clip))
            continue;
        std::fill(deferred.begin() + static_cast<std::ptrdiff_t>(first),
                  deferred.begin() + static_cast<std::ptrdiff_t>(end), true);
        any = true;
    }
    if (!any)
        return false;
    SplashPath rest = kept_subpaths(points, deferred, hints);
    if (rest.getLength() > 0)
        fill_with_stroke_paint(painter, rest);
    return true;
}

bool pdf_raster_dev::fill_area(GfxState* state, pdf_uline_processor& lines)
{
    if (!on_page() || state->getFillColorSpace()->isNonMarking())
        return false;
    Splash& painter = *getSplash();
    const bool antialias = painter.getVectorAntialias();
    if (lines.build() == uline_build::full && !antialias)
        return false;
    SplashPath path = splash_path_of(state->getPath(), true);
    std::vector<path_point> points = points_of(path);
    if (points.empty())
        return false;
    std::vector<SplashPathHint> hints;
    if (painter.getStrokeAdjust())
        hints = rectangle_hints(points);
    const std::optional<device_area> area = device_area::make(points, hints, painter.getMatrix());
    if (!area)
        return false;
    SplashClip& clip = *painter.getClip();
    return defer_area(lines, area->box(0, points.size(), painter.getFlatness(), antialias, clip),
                      painter.getFillPattern(), painter.getFillAlpha(), clip);
}

void pdf_raster_dev::updatePatternOpacity(GfxState* state)
{
    SplashOutputDev::updatePatternOpacity(state);
    ++pattern_depth_;
}

void pdf_raster_dev::clearPatternOpacity(GfxState* state)
{
    SplashOutputDev::clearPatternOpacity(state);
    if (pattern_depth_ > 0)
        --pattern_depth_;
}

bool pdf_raster_dev::beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code,
                                    const Unicode* u, int uLen)
{
    const bool drawn = SplashOutputDev::beginType3Char(state, x, y, dx, dy, code, u, uLen);
    if (!drawn)
        ++glyph_depth_;
    return drawn;
}

void pdf_raster_dev::endType3Char(GfxState* state)
{
    SplashOutputDev::endType3Char(state);
    if (glyph_depth_ > 0)
        --glyph_depth_;
}

} // namespace pdfr
