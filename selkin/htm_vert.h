// Which characters the HTML pages write as text and which they leave to
// the page's background picture: those whose advance, in device space,
// goes down the page rather than along it (vertical text), and those
// without a Unicode text the page can show. The picture draws exactly
// these, so nothing is lost and nothing is shown twice.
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

// A glyph the page writes as text: an advance along the line and a text
// of which the page can show a character. ctm as above; u, u_len: the
// glyph's Unicode text from the PDF library.
inline bool htm_writes_glyph(const double* ctm, double dx, double dy, const unsigned* u, int u_len, double scale = 1)
{
    if (htm_advance_is_vertical(ctm, dx, dy, scale) || u == nullptr)
        return false;
    for (int i = 0; i < u_len; ++i)
        if (htm_writable(u[i]))
            return true;
    return false;
}

}  // namespace selkin
