// Accents drawn as glyphs of their own. Some producers draw a diacritic
// apart from its letter: TeX puts the accent first, kerns back and draws
// the letter under it (raising the accent over a capital); office programs
// draw the letter and then the accent over it. Both text collections (the
// layout core's and the HTML product's) fold such an accent into its
// letter with the helpers below, so the word keeps its letters:
//
//     accent drawn before                accent drawn after
//       ..                                       ..
//       '' (kern back) o                  o (kern back) ''
//      |<-->|                            |<-->|
//      the letter's box: the accent's middle lies inside it (with a
//      little slack), its baseline at the letter's or up to one size
//      above it (raised over a capital)
//
// The result is the letter's precomposed form where Unicode has one (as
// NFC composes it), else the letter followed by the combining mark.
#pragma once

#include <cstdint>

namespace pdfr {

// The combining mark (U+0300 to U+036F) a diacritic drawn on its own stands
// for: the spacing accents (diaeresis, acute, grave, circumflex, caron,
// breve, dot, ring, ogonek, tilde, double acute, cedilla, macron, and the
// ASCII circumflex, grave and tilde) and the combining marks themselves;
// 0 for any other code point.
std::uint32_t accent_mark(std::uint32_t u);

// A letter an accent may sit on: the Latin letters (ASCII, Latin-1 and the
// Latin Extended blocks), Greek and Cyrillic.
bool accent_base(std::uint32_t u);

// The precomposed letter of `base` under `mark` (a combining mark), or 0
// when Unicode composes none (a Latin, Greek or Cyrillic base). A dotless i or j
// composes as i or j would.
std::uint32_t compose_accent(std::uint32_t base, std::uint32_t mark);

// The letter a precomposed letter is made of, less its last mark (e with
// circumflex for e with circumflex and acute, e for e with tilde), or 0
// for a code that is no such composition. A writer whose character set
// lacks the letter keeps its base this way rather than nothing.
std::uint32_t accent_letter_under(std::uint32_t composed);

// The letter already carries the mark, precomposed: the same accent drawn
// over it again is a duplicate (fake bold draws every glyph twice), not a
// second accent.
bool accent_carried(std::uint32_t letter, std::uint32_t mark);

// Where an accent and a letter lie, along the line and across it, in the
// text's own direction (the collection measures both the same way).
struct accent_fit {
    double accentMiddle;  // the accent's middle along the line
    double letterStart;   // the letter's extent along the line, either order
    double letterEnd;
    double rise;          // how far the accent's baseline lies above the letter's
    double size;          // the letter's font size
};

// The accent stands over the letter: its middle within the letter's extent
// (with a slack), its baseline at the letter's (within the usual drift of a
// line) or raised up to one size above it.
bool accent_over_letter(const accent_fit& fit);

}  // namespace pdfr
