// The face a PDF font is written in: a row of a face table, chosen by
// keywords found in the font's names, and the font's style.
//
// A face table is a list of rows, each a face the writers name (its id
// "f10" ... "f60", whose second character is the family digit: 1 sans
// serif, 2 serif, 3 fixed pitch, 6 decorative), the keywords that select
// it and the width of a space in it as a fraction of the font size. The
// products differ in their tables only: the layout core's, the word
// processor's (whose rows also carry their RTF font-table entries) and the
// HTML page's.
//
// classify_face searches the font's own name and the name of its embedded
// font program for keywords (case-sensitive substrings):
//   1. the table, row by row: the first row with a keyword is the face, and
//      its family digit sets the family flag;
//   2. where the product names them, the families that set text with the
//      widths of a row's face under names of their own (Nimbus Roman,
//      TeX Gyre Termes, Liberation Serif ... for Times New Roman), looked
//      for in the names reduced to lower-case letters: the first family
//      found gives its row, as a row of the table would;
//   3. else the serif keywords, then the sans-serif ones, choose the first
//      "f20" or "f10" row and set that flag;
//   4. else the font's descriptor flags choose the first fixed-pitch row
//      ("f3"), the first serif row ("f2") or the "f10" row, and no family
//      flag is set.
// A product may also have keywords of several words ("Century Gothic")
// match a name that runs them together ("CenturyGothic").
// Bold and italic come from the descriptor flags (unless the caller takes
// them from keywords only) and are also set by their keywords. A word
// drawn without a font is in the "f10" row.
#pragma once

#include <span>
#include <string_view>

class GfxFont;

namespace pdfr {

struct face_row {
    std::string_view fontId;    // "f10" ... "f60"
    std::string_view faceName;  // "Arial", ...
    std::span<const std::string_view> words;
    double spaceFactor = 0;     // a space's width / font size, until measured
    std::string_view rtfEntry;  // the RTF font-table entry, where a table has them
};

using face_table = std::span<const face_row>;

// The layout core's table (spreadsheet and XML products).
face_table shared_face_table();
// The word processor's table: its RTF font table, row for row.
face_table word_face_table();
// The HTML page's table: its own space factors, "Minion" in row "f50".
face_table html_face_table();

enum class face_style { descriptor_and_keywords, keywords_only };

// A family whose faces set text with the advance widths of a row's face:
// the names it goes by in a font's name reduced to lower-case letters
// ("nimbusrom" in "NimbusRomNo9L-Regu").
struct face_family {
    std::string_view fontId;  // the row it is written in
    std::span<const std::string_view> names;
};

// What a product adds to the keyword rules of its table.
struct face_matching {
    std::span<const face_family> families;  // step 2; none: the step is left out
    bool blanklessKeywords = false;         // "Century Gothic" matches "CenturyGothic" too
};

// The word processor's: the families of Arial, Times New Roman and
// Courier New, and keywords matched without their blanks.
face_matching word_face_matching();
// A font name without its subset tag ("ABCDEF+"), in lower-case letters
// only: the spelling families are compared in.
std::string font_name_letters(std::string_view name);
// The row ("f10", "f20", "f30") of the family a font name (any spelling)
// names, among the word processor's families; empty when it names none.
std::string_view word_face_family(std::string_view fontName);

struct face_choice {
    const face_row* row = nullptr;
    unsigned char sansSerif = 0;
    unsigned char serif = 0;
    unsigned char decorative = 0;
    unsigned char bold = 0;
    unsigned char italic = 0;
};

// The face of a font (none: a word drawn without a font) in `table`, which
// must hold an "f10" row.
face_choice classify_face(const GfxFont* font, face_table table, face_style style = face_style::descriptor_and_keywords,
                          const face_matching& matching = {});

}  // namespace pdfr
