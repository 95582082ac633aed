// Which glyphs the HTML page writes as text and which it leaves to its
// background picture. The text pass and the picture's pass each ask one
// htm_glyph_judge for every glyph along the line (vertical text goes to
// the picture before it is asked, htm_vert.h), so a glyph is either
// written or drawn, never both and never neither:
//
//   blank     a space or tab: it ends a word and has no ink to draw
//   text      its text holds a character the page can show
//   picture   the page gives no text for it:
//               - the library found no Unicode value for its code;
//               - its font is a CID font of the Identity collection
//                 without a ToUnicode map, whose "Unicode" values are its
//                 glyph numbers;
//               - its text is only control or private-use code points and
//                 its font has no usable encoding (no ToUnicode map and no
//                 glyph name the library knows: made-up names such as
//                 "g3" or "a12" that the library reads as numbers);
//               - its code is 127, which the text collection passes over;
//               - its text is only drawings rather than letters: the
//                 ornaments of the Dingbats block (bars, stars, arrows,
//                 checks), which bar-code and dingbat fonts give their
//                 glyphs, but for the block's circled digits;
//               - or nothing of its text is a character the page can show.
//
// A glyph whose text is a control code below its own code, in a font with
// a usable encoding, is written as its code (some fonts map their letters
// to controls); the text collection does the same.
#pragma once

#include <poppler/CharTypes.h>

#include <map>
#include <memory>

class GfxFont;

namespace selkin {

enum class glyph_place { blank, text, picture };

class htm_glyph_judge {
public:
    // Forgets the fonts seen: called at each page start (a font of an
    // earlier page may be gone and its address taken by another).
    void clear() { usable_.clear(); }

    glyph_place place(const std::shared_ptr<GfxFont>& font, CharCode code, const Unicode* u, int u_len);

    // The font gives its glyphs' text: a ToUnicode map, or glyph names the
    // library knows, or a CID collection other than Identity.
    bool usable_encoding(const std::shared_ptr<GfxFont>& font);

private:
    // Per font of the page, kept alive while it is remembered.
    std::map<const GfxFont*, std::pair<std::shared_ptr<GfxFont>, bool>> usable_;
};

// A private-use code point (the Basic Multilingual Plane's area and the
// two supplementary planes).
bool htm_private_use(Unicode c);

// A drawing rather than a letter (see above).
bool htm_drawing(Unicode c);

}  // namespace selkin
