// Which characters the HTML pages leave out as vertical text: those whose
// advance, in device space, goes down the page rather than along it. The
// page's background picture draws exactly these, so they are not lost.
#pragma once

#include <cmath>

namespace selkin {

constexpr double kVerticalAdvance = 1;  // points: an advance below this is no advance

// ctm: the state's transformation at `scale` device units a point (1 for
// the 72-dpi text pass); dx, dy: the character's advance in text space.
inline bool htm_advance_is_vertical(const double* ctm, double dx, double dy, double scale = 1)
{
    const double tdx = (dx * ctm[0] + dy * ctm[2]) / scale;
    const double tdy = (dx * ctm[1] + dy * ctm[3]) / scale;
    return !(std::fabs(tdx) > kVerticalAdvance || std::fabs(tdy) < kVerticalAdvance);
}

}  // namespace selkin
