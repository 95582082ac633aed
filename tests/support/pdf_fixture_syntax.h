// PDF syntax shared by the fixture's builder and file writer: numbers, strings, text
// encodings, the standard font names and the glyph set of the square Type 3 font.
#pragma once

#include "pdf_fixture.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pdf_fixture::syntax {

inline constexpr std::size_t kFontCount = 14;

inline constexpr std::array<std::string_view, kFontCount> kBaseFontNames = {
    "Helvetica",   "Helvetica-Bold",  "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",      "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",    "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

bool is_symbolic(font face);
std::size_t font_index(font face);

// Locale-independent, no exponent, at most four decimals, no trailing zeros.
std::string number(double value);
std::string number(std::size_t value);
std::string ref(int object_number);           // "12 0 R"
std::string rect_array(box area);             // "[x0 y0 x1 y1]"
std::string colour_operands(rgb colour);      // "r g b"

// A whole file: the header, `bodies` as objects 1, 2, ... in that order, the
// cross-reference table and the trailer (its /Size, then `trailer_entries`).
std::string file_of(const std::vector<std::string>& bodies, std::string_view trailer_entries);

// Code points of UTF-8 text; throws std::invalid_argument when malformed.
std::u32string decode_utf8(std::string_view text);
// UTF-8 text as WinAnsiEncoding bytes; throws std::invalid_argument outside that set.
std::string win_ansi(std::string_view utf8);
// A text string's bytes: ASCII as it is, anything else as UTF-16BE with a byte order mark.
std::string text_string_bytes(std::string_view utf8);

// A literal string: ( ) \ escaped, control bytes as octal so no line end is rewritten.
std::string literal(std::string_view bytes);
std::string hex(std::string_view bytes);      // "<0A1B>"

// The square Type 3 font: codes from kType3FirstCode to kType3LastCode, of which letters,
// digits and space have glyphs.
inline constexpr char kType3FirstCode = ' ';
inline constexpr char kType3LastCode = 'z';
inline constexpr double kType3UnitsPerEm = 1000;  // glyph space units, FontMatrix 0.001
bool has_type3_glyph(char c);
std::string type3_glyph_name(char c);  // "A", "zero", "space"

}  // namespace pdf_fixture::syntax
