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
// A path of several rectangles is drawn as it is: the viewer rounds only a
// rectangle alone, and shows the others as light as they are.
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

// The path with its rectangle widened when it is a single axis-aligned
// rectangle with a side under a point (and none of no width): its edges
// rounded to the nearest pixel of the page at 72 dpi, a pixel when both
// round to the same, and laid on the picture's pixels that show that
// pixel of the page; ctm: the path's transformation to device space. Null when the path holds no such
// rectangle, holds curves, or its transformation has no inverse (then the
// path is drawn as it is).
std::unique_ptr<GfxPath> htm_thickened_rules(const GfxPath& path, const double* ctm, const htm_pixel_grid& grid);

}  // namespace selkin
