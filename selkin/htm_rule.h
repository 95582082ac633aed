// Thin rules of the background picture. The picture is drawn at more dots
// than the page shows at 100 %, and the browser scales it down: a filled
// rectangle less than a point across (a table's cell border, a rule under
// a heading) comes out as a pale grey smear where a PDF viewer shows a
// one-pixel line. Such rectangles are drawn a point across, on their own
// middle, so the scaled picture keeps them dark and in place.
#pragma once

#include <poppler/GfxState.h>

#include <memory>

namespace selkin {

// The path with every axis-aligned rectangle whose side is under min_side
// device units widened, on that side, to min_side about its middle line;
// ctm: the path's transformation to device space. Null when the path holds
// no such rectangle, or holds curves or a transformation without inverse
// (then the path is drawn as it is).
std::unique_ptr<GfxPath> htm_thickened_rules(const GfxPath& path, const double* ctm, double min_side);

}  // namespace selkin
