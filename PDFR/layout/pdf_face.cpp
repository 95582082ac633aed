// The face a word is written in (the classifier and its tables, see
// pdf_face.h) and the width of a space in it.
#include "pdf_face.h"

#include "pdf_lines.h"
#include "pdf_wdth.h"

#include <poppler/GfxFont.h>
#include <goo/GooString.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace pdfr {

namespace {

// The measurer's widths are multiplied by this to give points. In measureSpace, dividing that
// result by the font size turns it into a fraction of the size.
constexpr double kPointsPerInch = 72;

using keywords = std::span<const std::string_view>;

// A row's keywords match a font when any of them occurs, case-sensitively, inside the font's own
// name or its embedded program's name. Rows are tried in table order, so the first match wins. A
// name holding "Condensed" also contains "Cond", so it takes the Arial Narrow row before the
// Haettenschweiler row is reached.
constexpr std::string_view kNarrowWords[] = {"Narrow", "MSTT", "Cond"};
constexpr std::string_view kArialWords[] = {"Arial", "Tahoma", "Helvetica"};
constexpr std::string_view kFranklinWords[] = {"FranklinGothic"};
constexpr std::string_view kVerdanaWords[] = {"Verdana"};
constexpr std::string_view kTimesWords[] = {"Roman", "Times", "CMR", "CMBX", "CMCSC"};
// This is the Times list plus "Univers", and only the word processor's table uses it.
constexpr std::string_view kWordTimesWords[] = {"Roman", "Times", "CMR", "CMBX", "CMCSC", "Univers"};
constexpr std::string_view kGaramondWords[] = {"Garamond"};
constexpr std::string_view kPalatinoWords[] = {"Palatino"};
constexpr std::string_view kCourierWords[] = {"Courier", "CMTT", "Pica", "Elite"};
constexpr std::string_view kConsoleWords[] = {"Console"};
constexpr std::string_view kSymbolWords[] = {"Symbol", "CMSY", "Technical"};
constexpr std::string_view kScriptWords[] = {"Minion", "Script", "CMMI", "CMTI", "Cursive"};
constexpr std::string_view kImpactWords[] = {"Haettenschweiler", "Condensed", "Impact"};

// The layout core's faces: a space is always measured in them.
constexpr face_row kSharedFaces[] = {
    {"f11", "Arial Narrow", kNarrowWords, 0, ""},
    {"f10", "Arial", kArialWords, 0, ""},
    {"f12", "Franklin Gothic", kFranklinWords, 0, ""},
    {"f12", "Verdana", kVerdanaWords, 0, ""},
    {"f20", "Times New Roman", kTimesWords, 0, ""},
    {"f21", "Garamond", kGaramondWords, 0, ""},
    {"f22", "Palatino Linotype", kPalatinoWords, 0, ""},
    {"f30", "Courier New", kCourierWords, 0, ""},
    {"f31", "Lucida Console", kConsoleWords, 0, ""},
    {"f40", "Symbol", kSymbolWords, 0, ""},
    {"f50", "Garamond", kScriptWords, 0, ""},
    {"f60", "Haettenschweiler", kImpactWords, 0, ""},
};

// The word processor's faces: the document's font table, row for row.
constexpr face_row kWordFaces[] = {
    {"f11", "Arial Narrow", kNarrowWords, 0.11, "{\\f11\\fswiss\\fcharset0 Arial Narrow;}"},
    {"f10", "Arial", kArialWords, 0.145, "{\\f10\\fswiss\\fcharset0 Arial;}"},
    {"f12", "Franklin Gothic", kFranklinWords, 0.14, "{\\f12\\fswiss\\fcharset0 Franklin Gothic;}"},
    {"f13", "Verdana", kVerdanaWords, 0.3, "{\\f13\\fswiss\\fcharset0 Verdana;}"},
    {"f20", "Times New Roman", kWordTimesWords, 0.14, "{\\f20\\froman\\fcharset0 Times New Roman;}"},
    {"f21", "Garamond", kGaramondWords, 0.134, "{\\f21\\froman\\fcharset0 Garamond;}"},
    {"f22", "Palatino Linotype", kPalatinoWords, 0.15, "{\\f22\\froman\\fcharset0 Palatino Linotype;}"},
    {"f30", "Courier New", kCourierWords, 0.323, "{\\f30\\fmodern\\fcharset0 Courier New;}"},
    {"f31", "Lucida Console", kConsoleWords, 0.31, "{\\f31\\fmodern\\fcharset0 Lucida Console;}"},
    {"f40", "Symbol", kSymbolWords, 0.14, "{\\f40\\ftech\\fcharset2 Symbol;}"},
    {"f50", "Garamond", kScriptWords, 0.1486, "{\\f50\\fscript\\fcharset0 Garamond;}"},
    {"f60", "Haettenschweiler", kImpactWords, 0.1, "{\\f60 Haettenschweiler;}"},
};

// The HTML page's faces: the page's style names them, and its rows keep
// their own space factors (row "f50" is Minion here).
constexpr face_row kHtmlFaces[] = {
    {"f11", "Arial Narrow", kNarrowWords, 0.11, "{\\f11 Arial Narrow;}"},
    {"f10", "Arial", kArialWords, 0.145, "{\\f10 Arial;}"},
    {"f12", "Franklin Gothic", kFranklinWords, 0.14, "{\\f12 Franklin Gothic;}"},
    {"f12", "Verdana", kVerdanaWords, 0.3, "{\\f12 Verdana;}"},
    {"f20", "Times New Roman", kTimesWords, 0.14, "{\\f20 Times New Roman;}"},
    {"f21", "Garamond", kGaramondWords, 0.134, "{\\f21 Garamond;}"},
    {"f22", "Palatino Linotype", kPalatinoWords, 0.15, "{\\f22 Palatino Linotype;}"},
    {"f30", "Courier New", kCourierWords, 0.323, "{\\f30 Courier New;}"},
    {"f31", "Lucida Console", kConsoleWords, 0.31, "{\\f31 Lucida Console;}"},
    {"f40", "Symbol", kSymbolWords, 0.14, "{\\f40 Symbol;}"},
    {"f50", "Minion", kScriptWords, 0.1486, "{\\f50 Minion;}"},
    {"f60", "Haettenschweiler", kImpactWords, 0.1, "{\\f60 Haettenschweiler;}"},
};

// Fallbacks when no row matched, and the style words.
constexpr std::string_view kSerifWords[] = {"Roman",    "CMR",      "CMCSC",   "CMBX",
                                            "Garamond", "Palatino", "Bookman", "Georgia"};
// These serif and sans-serif lists are consulted only when no table row and no family matched.
// Serif words are tried first.
constexpr std::string_view kSansSerifWords[] = {"Arial",     "Century Gothic", "Sans",   "Swiss",   "AvantGarde",
                                                "Helvetica", "FranklinGothic", "Tahoma", "Verdana", "Trebuchet"};
// These style words can only turn italic or bold on. They never clear a flag taken from the font
// descriptor.
constexpr std::string_view kItalicWords[] = {"CMTI", "CMMI", "Italic", "Oblique", "CMSL"};
constexpr std::string_view kBoldWords[] = {"CMBX", "Bold", "Chicago"};

// The families that set text with the widths of the word processor's
// Arial, Times New Roman and Courier New under names of their own, as
// documents made without those faces name them: their clones by URW
// (Nimbus), TeX Gyre and Liberation and ChromeOS's Arimo, Tinos and
// Cousine, and the originals in any spelling. Lower-case letters only.
constexpr std::string_view kArialFamilies[] = {"arial",        "helvetica", "nimbussan",      "texgyreheros",
                                               "tgheros",      "arimo",     "liberationsans"};
// Each name here is matched against the output of font_name_letters, so names are written in
// lower-case letters with no blanks. Families are tried in the order of kWordFamilies: Arial's,
// then Times's, then Courier's.
constexpr std::string_view kTimesFamilies[] = {"timesnewroman", "times",   "tmsrmn", "nimbusrom", "texgyretermes",
                                               "tgtermes",      "tinos",   "liberationserif"};
constexpr std::string_view kCourierFamilies[] = {"couriernew", "courier", "nimbusmon",     "texgyrecursor",
                                                 "tgcursor",   "cousine", "liberationmono"};
// These rows let a font whose name matches no keyword still reach row f10, f20 or f30 by its
// letters. They are used only through word_face_matching.
constexpr face_family kWordFamilies[] = {
    {"f10", kArialFamilies},
    {"f20", kTimesFamilies},
    {"f30", kCourierFamilies},
};

// The ids and family characters below are compared with a row id's second character. "f10"[1] is
// '1', so '3' picks the first row whose id starts with "f3", which is "f30" Courier New, and '6'
// picks "f60".
constexpr std::string_view kSansSerifId = "f10";
constexpr std::string_view kSerifId = "f20";
constexpr char kSansSerifFamily = '1';
constexpr char kSerifFamily = '2';
constexpr char kFixedPitchFamily = '3';
constexpr char kDecorativeFamily = '6';

// Only spaces are removed, so "Century Gothic" becomes "CenturyGothic"; other characters stay.
std::string without_blanks(std::string_view word)
{
    std::string joined;
    for (const char ch : word)
        if (ch != ' ')
            joined += ch;
    return joined;
}

// This returns the first family, in the given order, that has any name occurring inside `letters`.
// For example, "ABCDEF+Arimo-Bold" gives the letters "arimobold", which contain "arimo", so the
// Arial family is found. It returns null when nothing occurs.
const face_family* family_named(std::span<const face_family> families, std::string_view letters)
{
    for (const face_family& family : families)
        for (const std::string_view name : family.names)
            if (letters.find(name) != std::string_view::npos)
                return &family;
    return nullptr;
}

// The two names of a font the keywords are looked for in: its own name and
// the name of its embedded font program.
struct font_names {
    // These are views: `name` into the font's own string, and `embedded` into classify_face's
    // local copy. This value must not outlive either of them.
    std::string_view name;
    std::string_view embedded;
    bool blankless = false;  // a keyword of several words also matches them run together

    bool has(std::string_view word) const
    {
        return name.find(word) != std::string_view::npos || embedded.find(word) != std::string_view::npos;
    }

    bool has_any(keywords words) const
    {
        return std::any_of(words.begin(), words.end(), [this](std::string_view word) {
            // The run-together form is tried only for keywords containing a space. In these lists
            // that is only "Century Gothic", which then also matches "CenturyGothic".
            return has(word) || (blankless && word.find(' ') != std::string_view::npos && has(without_blanks(word)));
        });
    }

    // The font's own name is searched first, and the embedded program's name only when the own
    // name finds no family. An empty family list gives null.
    const face_family* family(std::span<const face_family> families) const
    {
        if (families.empty())
            return nullptr;
        const face_family* found = family_named(families, font_name_letters(name));
        return found != nullptr ? found : family_named(families, font_name_letters(embedded));
    }
};

char family_of(const face_row& row)
{
    // An id shorter than two characters gives '\0', which equals no family character.
    return row.fontId.size() > 1 ? row.fontId[1] : '\0';
}

// This returns the first row with the id. "f12" occurs twice in the shared and HTML tables, so
// looking up "f12" there always gives Franklin Gothic.
const face_row* row_with_id(face_table table, std::string_view id)
{
    const auto found = std::find_if(table.begin(), table.end(), [id](const face_row& row) { return row.fontId == id; });
    return found == table.end() ? nullptr : &*found;
}

// This returns the first row of the family in table order. For '2' that is "f20" Times New Roman,
// never Garamond or Palatino.
const face_row* row_of_family(face_table table, char family)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [family](const face_row& row) { return family_of(row) == family; });
    return found == table.end() ? nullptr : &*found;
}

}  // namespace

// Each table is a static array that lasts for the whole program, so the view returned here never
// outlives it.
face_table shared_face_table()
{
    return kSharedFaces;
}

face_table word_face_table()
{
    return kWordFaces;
}

face_table html_face_table()
{
    return kHtmlFaces;
}

// Only the word processor's matching uses the clone families and run-together keywords. The other
// tables match by keywords alone.
face_matching word_face_matching()
{
    return {kWordFamilies, true};
}

// Everything up to and including the first '+' (the subset prefix) is dropped, then only letters
// are kept, lower-cased. For example, "ABCDEF+Times New Roman,Bold" becomes "timesnewromanbold".
std::string font_name_letters(std::string_view name)
{
    if (const auto plus = name.find('+'); plus != std::string_view::npos)
        name.remove_prefix(plus + 1);
    std::string letters;
    for (const char ch : name)
        if (std::isalpha(static_cast<unsigned char>(ch)))
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return letters;
}

std::string_view word_face_family(std::string_view fontName)
{
    const face_family* family = family_named(kWordFamilies, font_name_letters(fontName));
    // No matching family gives an empty view. Otherwise the view points into the static family
    // table.
    return family != nullptr ? family->fontId : std::string_view();
}

// The row is chosen in a fixed order: a matching keyword row, a clone family's row, serif words,
// sans-serif words, the fixed-width flag, the serif flag, and finally the sans row. A null font
// gets the sans row with every flag at zero.
face_choice classify_face(const GfxFont* font, face_table table, face_style style, const face_matching& matching)
{
    face_choice choice;
    const face_row* sans = row_with_id(table, kSansSerifId);
    if (font == nullptr) {
        choice.row = sans;
        return choice;
    }
    // Bold and italic are read from the descriptor only in the descriptor_and_keywords style. The
    // fixed-width and serif flags serve every style as fallbacks.
    const int flags = font->getFlags();
    if (style == face_style::descriptor_and_keywords) {
        choice.bold = (flags & fontBold) != 0 ? 1 : 0;
        choice.italic = (flags & fontItalic) != 0 ? 1 : 0;
    }

    font_names names;
    names.blankless = matching.blanklessKeywords;
    std::string embedded;
    if (font->getName())
        names.name = *font->getName();
    // The embedded name is copied into a local string so that names.embedded stays valid until
    // classification ends.
    if (const GooString* program = font->getEmbeddedFontName()) {
        embedded = program->toStr();
        names.embedded = embedded;
    }

    const auto matched =
        std::find_if(table.begin(), table.end(), [&names](const face_row& row) { return names.has_any(row.words); });
    // Families are consulted only when no keyword row matched. A family id that the table lacks
    // gives a null row, and classification then goes on to the serif words.
    const face_family* named = matched == table.end() ? names.family(matching.families) : nullptr;
    const face_row* namedRow = named != nullptr ? row_with_id(table, named->fontId) : nullptr;
    if (matched != table.end() || namedRow != nullptr) {
        choice.row = matched != table.end() ? &*matched : namedRow;
        const char family = family_of(*choice.row);
        // The flags follow the chosen row's id. Rows "f30", "f31", "f40" and "f50" set none of
        // sansSerif, serif or decorative.
        choice.sansSerif = family == kSansSerifFamily ? 1 : 0;
        choice.serif = family == kSerifFamily ? 1 : 0;
        choice.decorative = family == kDecorativeFamily ? 1 : 0;
    } else if (names.has_any(kSerifWords)) {
        choice.serif = 1;
        choice.row = row_with_id(table, kSerifId);
    } else if (names.has_any(kSansSerifWords)) {
        choice.sansSerif = 1;
        choice.row = sans;
    } else if ((flags & fontFixedWidth) != 0) {
        choice.row = row_of_family(table, kFixedPitchFamily);
    } else if ((flags & fontSerif) != 0) {
        choice.row = row_of_family(table, kSerifFamily);
    }
    // Every path that found no row ends here at the "f10" row, including a table with no row for
    // the family asked for.
    if (choice.row == nullptr)
        choice.row = sans;

    // These keywords are tested against both names whatever row was chosen. In a style that
    // ignores the descriptor, they are the only source of bold and italic.
    if (names.has_any(kItalicWords))
        choice.italic = 1;
    if (names.has_any(kBoldWords))
        choice.bold = 1;
    return choice;
}

void TextWord::classifyFace(const GfxFont* gfxFont, face_table faces, const face_matching& matching)
{
    const face_choice choice = classify_face(gfxFont, faces, face_style::descriptor_and_keywords, matching);
    // choice.row is dereferenced here. It is non-null whenever the table has an "f10" row, as all
    // three tables here do.
    fontId = choice.row->fontId;
    faceName = choice.row->faceName;
    sansSerif = choice.sansSerif;
    serif = choice.serif;
    decorative = choice.decorative;
    bold = choice.bold;
    italic = choice.italic;
}

// The width of a space in the word's face, as a fraction of its size. No
// measurer (a program that does not need it), no size, or a size too small
// to measure: 0.
void TextWord::measureSpace()
{
    pdf_width_getter* widths = context_->widths();
    // Writing !(fontSize > 0) also rejects NaN. On this early return, spaceWidth is left as it
    // was.
    if (faceName.empty() || widths == nullptr || !(fontSize > 0))
        return;
    auto& getter = *widths;
    getter.set_font(faceName, static_cast<float>(fontSize), bold != 0, italic != 0);
    // For example, a width of 0.05 at 12 points gives 0.05 × 72 / 12 = 0.3 of the size.
    spaceWidth = getter.get_width(" ") * kPointsPerInch / fontSize;
}

namespace {

// Text is measured at 192 points and then scaled linearly. At 12 points the scale factor is 12/192
// = 0.0625.
constexpr double kMeasureSize = 192;        // points: words are measured at this size
// When more than a third of the word's characters lie above 255, the word's box times 1.05 stands
// in for the measured width.
constexpr double kWideCharsShare = 1.0 / 3; // more characters beyond 255: the box measures
constexpr double kWideBoxFactor = 1.05;
constexpr unsigned kLastByte = 255;

// The word's measurer when its size can be measured, else none.
pdf_width_getter* measurer_for(const TextWord& word)
{
    const double size = word.fontSize;
    // The size must be finite and positive; NaN, infinity, zero and negative sizes all get no
    // measurer.
    return std::isfinite(size) && size > 0 ? word.context().widths() : nullptr;
}

// A blank in the word's face at its size, in points.
double blank_width(const TextWord& word)
{
    pdf_width_getter* widths = measurer_for(word);
    if (widths == nullptr)
        return 0;
    auto& getter = *widths;
    getter.set_font(word.faceName, static_cast<float>(kMeasureSize), word.bold != 0, word.italic != 0);
    // This is the width of one space in the word's own face, style and size. It is 0 when the word
    // has no usable size or no measurer.
    return getter.get_width(" ") * (word.fontSize / kMeasureSize) * kPointsPerInch;
}

}  // namespace

double TextWord::getWidth() const
{
    pdf_width_getter* widths = measurer_for(*this);
    // An empty word, or a word that cannot be measured, is 0 wide.
    if (widths == nullptr || len <= 0)
        return 0;
    int wide = 0;
    std::string bytes;
    for (int i = 0; i < len; ++i) {
        const Unicode u = text[static_cast<std::size_t>(i)];
        if (u > kLastByte)
            ++wide;
        // Each character is sent to the measurer as its low byte, so U+2014 is sent as 0x14.
        bytes += static_cast<char>(u & 0xFF);
    }
    // For example, with 5 characters of which 2 are above 255, 2 > 5/3, so the box is used. With
    // only 1 such character, the bytes are measured instead.
    if (wide > kWideCharsShare * len)
        return kWideBoxFactor * (xMax - xMin);
    auto& getter = *widths;
    getter.set_font(faceName, static_cast<float>(kMeasureSize), bold != 0, italic != 0);
    return getter.get_width(bytes) * (fontSize / kMeasureSize) * kPointsPerInch;
}

// The line's width is the sum of its words' widths. Between words it adds a measured space when
// the first word has spaceAfter, and otherwise the gap between their boxes. The last word adds
// nothing after itself.
double TextLine::getWidth() const
{
    double width = 0;
    for (const TextWord* word = words; word != nullptr; word = word->next) {
        width += word->getWidth();
        const TextWord* following = word->next;
        if (following == nullptr)
            break;
        if (word->spaceAfter) {
            width += blank_width(*word);
            continue;
        }
        // Overlapping boxes give a negative gap, which shortens the line. A non-finite gap counts
        // as 0.
        const double gap = following->xMin - word->xMax;
        width += std::isfinite(gap) ? gap : 0;
    }
    // When the line's len exceeds 1, one more space, measured in the first word's face, is added
    // once.
    if (len > 1 && words != nullptr)
        width += blank_width(*words);
    return width;
}

}  // namespace pdfr
