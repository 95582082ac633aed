// Thin rules of the background picture. The picture is drawn at more dots
// than the page shows at 100 %, and the browser scales it down: a filled
// rectangle less than a point across (a table's cell border, a rule under
// a heading) comes out as a pale grey smear where a PDF viewer shows a
// one-pixel line. Such a rectangle is drawn over the very pixel of the page
// as shown that a viewer drawing the page at 72 dpi fills for it (its
// edges rounded to whole pixels, at least one pixel across), so the scaled
// picture keeps it dark, in place and no wider than the viewer's line.
// A path of several rectangles is drawn as it is: the viewer rounds only a
// rectangle alone, and shows the others as light as they are.
#pragma once

#include <poppler/GfxState.h>

#include <memory>

namespace selkin {

// The page's pixels over the picture, in device units of the picture.
struct htm_pixel_grid {
    double point = 1;    // a point of the page: a pixel of the page drawn at 72 dpi
    double shown_x = 1;  // a pixel of the page as the browser shows the picture, across
    double shown_y = 1;  // and down
};

// The path with its rectangle widened when it is a single axis-aligned
// rectangle with a side under a point (and none of no width): its edges
// rounded to the nearest pixel of the page at 72 dpi, a pixel when both
// round to the same, and laid on the pixels of the page as shown; ctm: the
// path's transformation to device space. Null when the path holds no such
// rectangle, holds curves, or its transformation has no inverse (then the
// path is drawn as it is).
std::unique_ptr<GfxPath> htm_thickened_rules(const GfxPath& path, const double* ctm, const htm_pixel_grid& grid);

}  // namespace selkin
