// The accent helpers both text collections share: which code points are
// diacritics and which mark each stands for, which letters take one, the
// compositions, and when an accent stands over a letter; and the layout
// core's collection folding an accent drawn in a string of its own into
// its letter, in page order and in content order, upright and upside down.
#include "pdf_accent.h"
#include "pdf_text.h"
#include "text_pages.h"

#include <poppler/GfxState.h>
#include <poppler/Page.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(AccentMark, SpacingAccentsStandForTheirCombiningMarks)
{
    struct mark_case {
        std::uint32_t drawn;
        std::uint32_t mark;
    };
    const mark_case cases[] = {
        {0x00A8, 0x0308}, {0x00B4, 0x0301}, {0x0060, 0x0300}, {0x005E, 0x0302}, {0x02C6, 0x0302},
        {0x02C7, 0x030C}, {0x02D8, 0x0306}, {0x02D9, 0x0307}, {0x02DA, 0x030A}, {0x02DB, 0x0328},
        {0x02DC, 0x0303}, {0x007E, 0x0303}, {0x02DD, 0x030B}, {0x00B8, 0x0327}, {0x00AF, 0x0304},
        // Combining marks stand for themselves, the whole block.
        {0x0300, 0x0300}, {0x0308, 0x0308}, {0x036F, 0x036F},
        // No diacritics.
        {'a', 0}, {'\'', 0}, {'"', 0}, {0x02BC, 0}, {0x0370, 0}, {0x2019, 0},
    };
    for (const mark_case& c : cases)
        EXPECT_EQ(pdfr::accent_mark(c.drawn), c.mark) << std::hex << c.drawn;
}

TEST(AccentBase, LettersTakeAccentsOtherCharactersDoNot)
{
    for (std::uint32_t letter : {0x41u, 0x7Au, 0x00C0u, 0x00F6u, 0x0131u, 0x0237u, 0x03B1u, 0x0436u})
        EXPECT_TRUE(pdfr::accent_base(letter)) << std::hex << letter;
    for (std::uint32_t other : {0x30u, 0x20u, 0x5Eu, 0x40u, 0x5Bu, 0x7Bu, 0x00D7u, 0x00F7u, 0x00BFu, 0x2013u})
        EXPECT_FALSE(pdfr::accent_base(other)) << std::hex << other;
}

TEST(ComposeAccent, LatinLettersComposeWhereUnicodeHasTheLetter)
{
    struct compose_case {
        std::uint32_t base;
        std::uint32_t mark;
        std::uint32_t composed;
    };
    const compose_case cases[] = {
        {'o', 0x0308, 0x00F6}, {'O', 0x0308, 0x00D6}, {'e', 0x0301, 0x00E9}, {'e', 0x0300, 0x00E8},
        {'e', 0x0302, 0x00EA}, {'n', 0x0303, 0x00F1}, {'A', 0x0300, 0x00C0}, {'z', 0x030C, 0x017E},
        {'c', 0x0327, 0x00E7}, {'a', 0x0328, 0x0105}, {'u', 0x030B, 0x0171}, {'y', 0x0308, 0x00FF},
        {'Y', 0x0308, 0x0178}, {'I', 0x0307, 0x0130}, {'g', 0x0306, 0x011F}, {'u', 0x030A, 0x016F},
        // A dotless i or j composes as i or j.
        {0x0131, 0x0308, 0x00EF}, {0x0131, 0x0301, 0x00ED}, {0x0237, 0x0302, 0x0135},
        // Beyond Latin-1 and Latin Extended-A, as NFC composes them: a caron
        // over a dotless j, Vietnamese letters of two marks, Greek tonos,
        // Cyrillic short i and yo.
        {0x00F6, 0x0304, 0x022B}, {0x0237, 0x030C, 0x01F0}, {'e', 0x0303, 0x1EBD}, {0x00EA, 0x0301, 0x1EBF},
        {'a', 0x030C, 0x01CE}, {0x03B1, 0x0301, 0x03AC}, {0x0438, 0x0306, 0x0439}, {0x0415, 0x0308, 0x0401},
        // None in Unicode: the mark follows the letter.
        {'q', 0x0308, 0}, {'x', 0x0301, 0}, {'o', 0x0360, 0}, {0x03B2, 0x0301, 0},
    };
    for (const compose_case& c : cases)
        EXPECT_EQ(pdfr::compose_accent(c.base, c.mark), c.composed) << std::hex << c.base << " " << c.mark;
}

TEST(AccentCarried, APrecomposedLetterCarriesItsOwnMarkOnly)
{
    EXPECT_TRUE(pdfr::accent_carried(0x00F6, 0x0308));
    EXPECT_TRUE(pdfr::accent_carried(0x0161, 0x030C));
    EXPECT_FALSE(pdfr::accent_carried('o', 0x0308));
    EXPECT_FALSE(pdfr::accent_carried(0x00E9, 0x0308));
}

TEST(AccentOverLetter, MiddleWithinTheLetterOnItsLineOrRaisedAboveIt)
{
    struct fit_case {
        const char* name;
        pdfr::accent_fit fit;
        bool over;
    };
    // A 12-point letter from 100 to 106.
    const fit_case cases[] = {
        {"centred", {103, 100, 106, 0, 12}, true},
        {"edges given far first", {103, 106, 100, 0, 12}, true},
        {"on the far edge (a combining mark of no width)", {106, 100, 106, 0, 12}, true},
        {"just past the slack", {106.7, 100, 106, 0, 12}, false},
        {"before the letter", {99, 100, 106, 0, 12}, false},
        {"raised over a capital", {103, 100, 106, 2.4, 12}, true},
        {"raised one size", {103, 100, 106, 12, 12}, true},
        {"raised more than a size", {103, 100, 106, 12.5, 12}, false},
        {"below by the drift", {103, 100, 106, -0.5, 12}, true},
        {"below by more", {103, 100, 106, -0.6, 12}, false},
    };
    for (const fit_case& c : cases)
        EXPECT_EQ(pdfr::accent_over_letter(c.fit), c.over) << c.name;
}

struct collect_case {
    const char* name;
    bool raw_order;     // words chained in content order, not pooled
    bool upside_down;   // text of rotation 2
    bool accent_first;  // TeX's order, the accent raised; else the office programs'
    bool twice;         // the accent drawn again 0.3 points on (fake bold)
    std::vector<std::string> words;
    friend void PrintTo(const collect_case& c, std::ostream* os) { *os << c.name; }
};

// A 72-dpi state of a letter page, 10 points, no font.
class AccentCollection : public testing::TestWithParam<collect_case> {
protected:
    AccentCollection()
        : box_(0, 0, 612, 792), state_(72, 72, &box_, 0, true), context_(pdfr::shared_layout_profile()),
          page_(GetParam().raw_order, context_)
    {
        state_.setFont(nullptr, 10);
        if (GetParam().upside_down)
            state_.setTextMat(-1, 0, 0, -1, 0, 0);
        else
            state_.setTextMat(1, 0, 0, 1, 0, 0);
        page_.startPage(&state_);
        page_.updateFont(&state_);
    }

    // One string of characters, each at user (x, y) with advance dx.
    struct glyph {
        double x;
        double y;
        double dx;
        Unicode u;
    };
    void string_of(const std::vector<glyph>& glyphs)
    {
        page_.beginWord(&state_, glyphs.front().x, glyphs.front().y);
        for (glyph g : glyphs)
            page_.addChar(&state_, g.x, g.y, g.dx, 0, g.u, 1, &g.u, 1);
        page_.endWord();
    }

    // The collected words in content order.
    std::vector<const pdfr::TextWord*> words() const
    {
        if (!GetParam().raw_order)
            return text_test::pooled_words(page_);
        std::vector<const pdfr::TextWord*> chained;
        for (const pdfr::TextWord* w = page_.collector().rawWords; w != nullptr; w = w->next)
            chained.push_back(w);
        return chained;
    }

    PDFRectangle box_;
    GfxState state_;
    const pdfr::page_context context_;
    pdfr::TextPage page_;
};

// "Bor" with a diaeresis over the o, three strings: the accent's own
// string leaves no word of its own, the o takes it, and the words stay
// adjacent in the content (the line joins them).
TEST_P(AccentCollection, AnAccentInAStringOfItsOwnGoesIntoItsLetter)
{
    const collect_case& c = GetParam();
    const double s = c.upside_down ? -1 : 1;  // along the line, user space
    constexpr double kBase = 700, kB = 300;
    const double o = kB + 7 * s;
    const double r = o + 6 * s;
    const glyph accent{o + 1 * s, kBase + (c.accent_first ? 2 * s : 0), 4 * s, 0xA8};
    if (c.accent_first) {
        string_of({{kB, kBase, 7 * s, 'B'}});
        string_of({accent});
        string_of({{o, kBase, 6 * s, 'o'}, {r, kBase, 4 * s, 'r'}});
    } else {
        string_of({{kB, kBase, 7 * s, 'B'}, {o, kBase, 6 * s, 'o'}});
        string_of({accent});
        if (c.twice)
            string_of({{accent.x + 0.3 * s, accent.y, accent.dx, accent.u}});
        string_of({{r, kBase, 4 * s, 'r'}});
    }
    const std::vector<const pdfr::TextWord*> collected = words();
    std::vector<std::string> texts;
    for (const pdfr::TextWord* w : collected)
        texts.push_back(text_test::utf8(*w));
    EXPECT_EQ(texts, c.words);
    for (std::size_t i = 1; i < collected.size(); ++i)
        EXPECT_EQ(collected[i - 1]->charPos + collected[i - 1]->charLen, collected[i]->charPos) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, AccentCollection,
    testing::Values(collect_case{"tex_pooled", false, false, true, false, {"B", "\u00F6r"}},
                    collect_case{"tex_raw", true, false, true, false, {"B", "\u00F6r"}},
                    collect_case{"tex_upside_down", false, true, true, false, {"B", "\u00F6r"}},
                    collect_case{"office_pooled", false, false, false, false, {"B\u00F6", "r"}},
                    collect_case{"office_raw", true, false, false, false, {"B\u00F6", "r"}},
                    collect_case{"office_upside_down", false, true, false, false, {"B\u00F6", "r"}},
                    collect_case{"office_fake_bold", false, false, false, true, {"B\u00F6", "r"}}),
    [](const testing::TestParamInfo<collect_case>& param) { return std::string(param.param.name); });

}  // namespace
