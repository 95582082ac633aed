// Which characters the HTML pages write as text and which they leave to
// the page's background picture: those whose advance, in device space,
// goes down the page rather than along it (vertical text), and those
// whose text the page does not give (htm_glyph.h). The picture draws
// exactly these, so nothing is lost and nothing is shown twice.
#pragma once

#include <cmath>
#include <cstdint>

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

// Code points the page shows: not controls (C0, C1 and DEL: browsers read
// "&#130;" as Windows-1252), not surrogates, within Unicode.
inline bool htm_writable(std::uint32_t c)
{
    return c >= 32 && !(c >= 127 && c <= 159) && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace selkin
