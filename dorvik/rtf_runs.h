// The pieces every arrangement of an RTF page is written with: the run
// format carried from run to run (TagWord), the document's colour table,
// characters, hyperlink fields, and the numbers of the format.
//
// Every number the document holds is an integer written with "%d" (no
// locale can change it); a length in points becomes twips (x 20) truncated
// toward zero. rtf_int makes any double such an integer: a value that is no
// number gives 0 and a huge one is held to a range every reader takes.
//
// A run's prefix states only what changed since the previous run:
//
//   state  {bold, italic, dn, up, font token, size x 2, colour}
//   word   -> "\b0"/"\b", "\i0"/"\i", blank     weight and slant
//             "\dn%d ", "\up%d "                 sub- and superscript offsets
//                                                (half points)
//             "\f20 "                            face
//             "\fs%d "                           size in half points
//             "\cf%d "                           colour index
//
// A hyperlink field is opened before the first word of a link and closed
// before the first word after it (or by the writer at the end of the line):
//
//   {\field{\*\fldinst {HYPERLINK "target"}}LF{\fldrslt{ words LF}}}
//
// Formatting set inside the field's result ends with the field's groups, so
// the run state in force when the field opened is restored when it closes.
#pragma once

#include <poppler/CharTypes.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pdfr {
class TextWord;
}

// A double as the integer the document writes: truncated toward zero; no
// number gives 0, and values beyond +-kMaxRtfNumber are held there.
inline constexpr double kMaxRtfNumber = 1e9;
int rtf_int(double value);
// Points as twips, truncated toward zero.
int rtf_twips(double points);
// Appends printf-style text (integers and fixed words only).
void rtf_printf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- colours ------------------------------------------------------------------

struct rtf_colour {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const rtf_colour&) const = default;
};
// Entry n of the document's colour table is element n - 1; index 0 is the
// reader's automatic colour.
using rtf_colour_list = std::vector<rtf_colour>;

// The 6 x 6 x 6 cube of channel steps 0, 50, ... 250, red outermost.
rtf_colour_list rtf_colour_cube();
// "{\colortbl;" and "\red%d\green%d\blue%d;" per entry, "}" CRLF.
std::string rtf_colour_table(const rtf_colour_list& colours);
// The colour index of a fill colour of channels 0..257: 0 for black, else
// the first entry within 1 in every channel, else the first within 49,
// else 0.
int rtf_colour_index(int red, int green, int blue, const rtf_colour_list& colours);

// ---- the run format -------------------------------------------------------------

class TagWord {
public:
    // Takes the word's format (none: only the colour index, the rest
    // cleared).
    void set(const pdfr::TextWord* word, int colour);
    // The prefix that turns the current format into the word's, then set.
    // Without a word: the whole current format restated.
    std::string getTagWord(const pdfr::TextWord* word, int colour);

    int colour = 0;
    int up = 0;
    int dn = 0;
    unsigned char bold = 0;
    unsigned char italic = 0;
    double size = 0;   // font size x 2 (half points)
    std::string token; // "f10" ... "f60"; empty: none stated yet
};

// How far a word is raised (rtf_raise) or lowered (rtf_lower) against its
// line, in half points as "\up%d" and "\dn%d" take them: the distance of
// its baseline from its larger neighbour's, the way its text stands (in a
// line turned upside down, a raised word is one lower on the page).
int rtf_raise(const pdfr::TextWord& word);
int rtf_lower(const pdfr::TextWord& word);

// Half points of a font size as "\fs%d" takes them.
int rtf_half_points(double fontSize);

// ---- characters -------------------------------------------------------------------

// Unicode values of the Symbol font's character codes (0: none).
extern const std::array<unsigned, 256> symbol_font_codes;
// The Symbol code that stands for a code point, searched from code 0 up;
// codes 32, 91 and 93 are never answered (their values have better forms).
// 0: none.
int symbol_code_of(Unicode u);

// Appends one character: typographic quotes, dashes and ligatures in plain
// form, the other signs of Windows-1252 beyond 255 as their byte, Symbol
// letters as SYMBOL fields, other code points beyond 255 as "\u" escapes
// (two UTF-16 halves beyond U+FFFF), codes 0..255 as Windows-1252 text with
// "\", "{" and "}" escaped and every byte from 0x80 up as "\'hh" (the
// document stays 7-bit); control codes with no meaning here are left out.
void rtf_append_char(std::string& out, Unicode code);

// ---- hyperlinks ---------------------------------------------------------------------

// The target as the field instruction's quoted text: "\", "{" and "}" take
// a backslash; '"' and bytes outside 0x21..0x7E are percent-encoded.
std::string rtf_field_target(std::string_view uri);

// The link state of a writer: whether a field is open, its target and the
// run format in force when it opened.
struct rtf_link {
    bool open = false;
    std::string target;
    TagWord outside;
};

// Opens a field for the target (LF inside the opening, as fields are
// written); the state must be closed.
void rtf_open_link(std::string& out, rtf_link& link, const std::string& target, const TagWord& outside);
// Closes an open field: LF "}}}". Nothing when none is open.
void rtf_close_link(std::string& out, rtf_link& link);
