#include "pdf_type3.h"

#include <poppler/GfxFont.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace pdfr {

namespace {

constexpr double kTypicalAdvance = 0.5;  // em: a text face's median advance
// x: Type 3 advances this close to it are in em. Faces whose every glyph
// is a full em wide (monospaced squares, Japanese) stand twice as far off;
// glyphs left on another scale, tens or hundreds of times.
constexpr double kEmAgreement = 4;
constexpr int kCodes = 256;

// The median advance of the font's named glyphs, in text space (the
// library applies the font matrix); 0 when none has one.
double median_advance(const GfxFont& font)
{
    std::vector<double> advances;
    if (const auto* font8 = dynamic_cast<const Gfx8BitFont*>(&font)) {
        for (int code = 0; code < kCodes; ++code) {
            const double width = font8->getWidth(static_cast<unsigned char>(code));
            if (font8->getCharName(code) != nullptr && width > 0 && std::isfinite(width))
                advances.push_back(width);
        }
    }
    if (advances.empty())
        return 0;
    const auto middle = advances.begin() + static_cast<std::ptrdiff_t>(advances.size() / 2);
    std::nth_element(advances.begin(), middle, advances.end());
    return *middle;
}

}  // namespace

double pdf_type3_size(const GfxFont& font, double size)
{
    double em = 1;
    if (const double advance = median_advance(font); advance > 0) {
        const double ems = advance / kTypicalAdvance;
        if (ems > kEmAgreement || ems < 1 / kEmAgreement)
            em = ems;
    }
    const double* fm = font.getFontMatrix();
    const double along = fm[0] * fm[0] + fm[1] * fm[1];
    const double shape = along > 0 ? std::fabs(fm[0] * fm[3] - fm[1] * fm[2]) / along : 1;
    return size * em * (std::isfinite(shape) && shape > 0 ? shape : 1);
}

}  // namespace pdfr
