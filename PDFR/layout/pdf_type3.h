// The size of text in a Type 3 font, for every product that collects text.
//
// A Type 3 font's em is a unit of text space, as every other font's: the
// size the text state gives (font size, text matrix and the page's
// transform together), drawn through the font matrix's shape, its height
// across the baseline against its width along it. The matrix's scale says
// nothing of the em: TeX's bitmap fonts draw on a grid of about 83 units to
// the em under [0.01204 0 0 0.01204], others on 1000 units under 0.001.
// Only glyphs the matrix leaves on another scale than text space (in device
// pixels under a matrix of 1, say) show it, in their advances: where the
// median advance is further than kEmAgreement from a text face's, the em is
// what the advances make it.
#pragma once

class GfxFont;

namespace pdfr {

// The size of the type on the page of a Type 3 font shown at `size` (the
// state's transformed font size).
double pdf_type3_size(const GfxFont& font, double size);

}  // namespace pdfr
