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
//   2. else the serif keywords, then the sans-serif ones, choose the first
//      "f20" or "f10" row and set that flag;
//   3. else the font's descriptor flags choose the first fixed-pitch row
//      ("f3"), the first serif row ("f2") or the "f10" row, and no family
//      flag is set.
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
face_choice classify_face(const GfxFont* font, face_table table, face_style style = face_style::descriptor_and_keywords);

}  // namespace pdfr
