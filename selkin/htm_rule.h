// Thin rules of the background picture. The picture is drawn at more dots
// than the page shows at 100 %, and the browser scales it down: a filled
// rectangle less than a point across (a table's cell border, a rule under
// a heading) comes out as a pale grey smear where a PDF viewer shows a
// one-pixel line. Such a rectangle is drawn over the very pixel of the page
// that a viewer drawing the page at 72 dpi fills for it (its edges rounded
// to whole pixels, at least one pixel across), on the two pixels of the
// picture that the browser's scaling shows darkest on that pixel of the
// page while it leaves its neighbours light: the rule stays dark, in place
// and no wider than the viewer's line, on any rotation and crop box.
// The viewer rounds only a rectangle alone; of a path of several, it shows
// as ink only those that fill enough of a pixel: only they are widened.
// A stroked line thinner than a point is drawn as the rectangles it covers,
// each a rule alone.
#pragma once

#include <poppler/GfxState.h>

#include <memory>

namespace selkin {

// The page's pixels over the picture.
struct htm_pixel_grid {
    double point = 1;            // device units of the picture a point (a pixel of the page at 72 dpi)
    double picture_width = 0;    // the picture's pixels across
    double picture_height = 0;   // and down
    double shown_width = 0;      // the page's pixels the browser shows it over, across
    double shown_height = 0;     // and down
};

// The path with its thin rectangles widened: axis-aligned, a side under a
// point and none of no width, and either alone in the path or filling at
// least ink_share of a pixel of the page at 72 dpi as the viewer samples
// it (four rows or columns a pixel, every one the rectangle touches: the
// share at which the viewer's grey for it reads as ink). Their edges are rounded to the
// nearest pixel of the page at 72 dpi, a pixel when both round to the
// same, and laid on the picture's pixels that show that pixel of the
// page; ctm: the path's transformation to device space. Null when the path
// holds no such rectangle, holds curves, or its transformation has no
// inverse (then the path is drawn as it is).
std::unique_ptr<GfxPath> htm_thickened_rules(const GfxPath& path, const double* ctm, const htm_pixel_grid& grid,
                                             double ink_share);

// The rectangles a thin stroke paints, laid on the pixels of the page a
// viewer fills for them: a viewer draws a line a pixel wide or narrower
// one pixel across, wherever it lies, and a line of no width on the pixel
// that holds it. Each straight segment of the path, in device space
// either across or down, becomes the rectangle its line covers (half the
// line's width to either side, and as far beyond its ends at joins and at
// ends that are not butt ends, so that corners close), snapped as a rule
// alone (htm_thickened_rules); line_width in device units. Null when the
// line is wider than a point, a segment runs aslant, the path has curves, or
// its transformation has no inverse (then the stroke is drawn as it is).
std::unique_ptr<GfxPath> htm_stroked_rules(const GfxPath& path, const double* ctm, double line_width,
                                           bool butt_ends, const htm_pixel_grid& grid);

}  // namespace selkin
