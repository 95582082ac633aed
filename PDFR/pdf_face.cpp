// The face a word is written in: the family the writers name for a PDF
// font, and the width of a space in it.
//
// The font's own name and the name of its embedded font program are
// searched for keywords (case-sensitive substrings):
//   1. the face table, row by row: the first row with a keyword names the
//      face, and its id's family digit sets the family flag (1 sans serif,
//      2 serif, 6 decorative);
//   2. else the serif keywords, then the sans-serif ones, name Times New
//      Roman or Arial and set that flag;
//   3. else the font's descriptor flags choose Courier New (fixed pitch),
//      Times New Roman (serif) or Arial, and no family flag is set.
// Bold and italic start from the descriptor flags and are also set by
// their keywords. A word drawn without a font is Arial.
#include "pdf_text.h"

#include "pdf_wdth.h"

#include <poppler/GfxFont.h>
#include <goo/GooString.h>

#include <algorithm>
#include <span>
#include <string_view>

namespace pdfr {

namespace {

constexpr double kPointsPerInch = 72;

using keywords = std::span<const std::string_view>;

// The face family the writers name for a PDF font, found by keywords in
// its names (case-sensitive substrings), searched in this order.
struct face_row {
    const char* fontId;
    const char* faceName;
    keywords words;
};

constexpr std::string_view kNarrowWords[] = {"Narrow", "MSTT", "Cond"};
constexpr std::string_view kArialWords[] = {"Arial", "Tahoma", "Helvetica"};
constexpr std::string_view kFranklinWords[] = {"FranklinGothic"};
constexpr std::string_view kVerdanaWords[] = {"Verdana"};
constexpr std::string_view kTimesWords[] = {"Roman", "Times", "CMR", "CMBX", "CMCSC"};
constexpr std::string_view kGaramondWords[] = {"Garamond"};
constexpr std::string_view kPalatinoWords[] = {"Palatino"};
constexpr std::string_view kCourierWords[] = {"Courier", "CMTT", "Pica", "Elite"};
constexpr std::string_view kConsoleWords[] = {"Console"};
constexpr std::string_view kSymbolWords[] = {"Symbol", "CMSY", "Technical"};
constexpr std::string_view kScriptWords[] = {"Minion", "Script", "CMMI", "CMTI", "Cursive"};
constexpr std::string_view kImpactWords[] = {"Haettenschweiler", "Condensed", "Impact"};

constexpr face_row kFaceTable[] = {
    {"f11", "Arial Narrow", kNarrowWords},
    {"f10", "Arial", kArialWords},
    {"f12", "Franklin Gothic", kFranklinWords},
    {"f12", "Verdana", kVerdanaWords},
    {"f20", "Times New Roman", kTimesWords},
    {"f21", "Garamond", kGaramondWords},
    {"f22", "Palatino Linotype", kPalatinoWords},
    {"f30", "Courier New", kCourierWords},
    {"f31", "Lucida Console", kConsoleWords},
    {"f40", "Symbol", kSymbolWords},
    {"f50", "Garamond", kScriptWords},
    {"f60", "Haettenschweiler", kImpactWords},
};
constexpr std::size_t kSansSerifRow = 1;
constexpr std::size_t kSerifRow = 4;
constexpr std::size_t kFixedPitchRow = 7;

// Fallbacks when no row matched, and the style words.
constexpr std::string_view kSerifWords[] = {"Roman",    "CMR",      "CMCSC",   "CMBX",
                                            "Garamond", "Palatino", "Bookman", "Georgia"};
constexpr std::string_view kSansSerifWords[] = {"Arial",     "Century Gothic", "Sans",   "Swiss",   "AvantGarde",
                                                "Helvetica", "FranklinGothic", "Tahoma", "Verdana", "Trebuchet"};
constexpr std::string_view kItalicWords[] = {"CMTI", "CMMI", "Italic", "Oblique", "CMSL"};
constexpr std::string_view kBoldWords[] = {"CMBX", "Bold", "Chicago"};

// The two names of a font the keywords are looked for in: its own name and
// the name of its embedded font program.
struct font_names {
    std::string_view name;
    std::string_view embedded;

    bool has_any(keywords words) const
    {
        return std::any_of(words.begin(), words.end(), [this](std::string_view word) {
            return name.find(word) != std::string_view::npos || embedded.find(word) != std::string_view::npos;
        });
    }
};

}  // namespace

void TextWord::classifyFace(const GfxFont* gfxFont)
{
    if (gfxFont == nullptr) {
        fontId = kFaceTable[kSansSerifRow].fontId;
        faceName = kFaceTable[kSansSerifRow].faceName;
        return;
    }
    const int flags = gfxFont->getFlags();
    bold = (flags & fontBold) != 0 ? 1 : 0;
    italic = (flags & fontItalic) != 0 ? 1 : 0;

    font_names names;
    if (gfxFont->getName())
        names.name = *gfxFont->getName();
    if (const GooString* embedded = gfxFont->getEmbeddedFontName())
        names.embedded = embedded->toStr();

    const face_row* row = nullptr;
    for (const face_row& candidate : kFaceTable) {
        if (names.has_any(candidate.words)) {
            row = &candidate;
            break;
        }
    }
    if (row != nullptr) {
        const char family = row->fontId[1];
        sansSerif = family == '1' ? 1 : 0;
        serif = family == '2' ? 1 : 0;
        decorative = family == '6' ? 1 : 0;
    } else if (names.has_any(kSerifWords)) {
        serif = 1;
        row = &kFaceTable[kSerifRow];
    } else if (names.has_any(kSansSerifWords)) {
        sansSerif = 1;
        row = &kFaceTable[kSansSerifRow];
    } else if ((flags & fontFixedWidth) != 0) {
        row = &kFaceTable[kFixedPitchRow];
    } else if ((flags & fontSerif) != 0) {
        row = &kFaceTable[kSerifRow];
    } else {
        row = &kFaceTable[kSansSerifRow];
    }
    fontId = row->fontId;
    faceName = row->faceName;

    if (names.has_any(kItalicWords))
        italic = 1;
    if (names.has_any(kBoldWords))
        bold = 1;
}

// The width of a space in the word's face, as a fraction of its size. No
// measurer (a program that does not need it), no size, or a size too small
// to measure: 0.
void TextWord::measureSpace()
{
    if (faceName.empty() || !pdf_width_getter::exists() || !(fontSize > 0))
        return;
    auto& getter = pdf_width_getter::get();
    getter.set_font(faceName, static_cast<float>(fontSize), bold != 0, italic != 0);
    spaceWidth = getter.get_width(" ") * kPointsPerInch / fontSize;
}

}  // namespace pdfr
