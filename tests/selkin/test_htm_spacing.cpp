// The HTML device keeps a line's words where the page has them: justified
// lines get word spacing, a line narrower on the screen than on the page is
// spaced rather than grown, words of clearly different sizes on different
// baselines stay lines of their own, footnote markers keep their place and
// blanks, and right-to-left lines are anchored at their right edge.
#include "face_fixtures.h"
#include "htm_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pdf_fixture::document;
using pdf_fixture::font;
using pdf_fixture::page;

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

// Courier sets every character, the blank too, 0.6 em wide; the page
// writes it in a face of the same widths.
constexpr double kSize = 10;
constexpr double kAdvance = 0.6 * kSize;
const std::vector<std::string> kWords = {"Lines", "keep", "the", "width", "of", "the", "page"};

// Draws the words from x = 72 with `gap` points between them, each a
// string of its own; returns where the last one ends.
double draw_spread(page& p, double y, double gap)
{
    double x = 72;
    for (const std::string& word : kWords) {
        p.text(x, y, word, {.face = font::courier, .size = kSize});
        x += static_cast<double>(word.size()) * kAdvance + gap;
    }
    return x - gap;
}

// The number after `key` in the line's style, or -1 when the style has none.
double style_number(const std::string& html, const std::string& key)
{
    const std::size_t line = html.find("<span id=");
    const std::size_t end = html.find('>', line);
    const std::size_t at = html.find(key, line);
    if (line == std::string::npos || at == std::string::npos || at > end)
        return -1;
    return std::stod(html.substr(at + key.size()));
}

std::string page_of(const std::function<void(page&)>& draw)
{
    document doc;
    draw(doc.add_page(kPageWidth, kPageHeight));
    return htm_test::page_of(doc);
}

struct spacing_case {
    const char* name;
    std::function<void(page&)> draw;
    double wordSpacing;  // pixels; -1: none written
};

std::ostream& operator<<(std::ostream& out, const spacing_case& c)
{
    return out << c.name;
}

class JustifiedLine : public testing::TestWithParam<spacing_case> {};

// The blanks written take what the page's gaps have beyond a blank, so the
// last word ends where the page has it.
TEST_P(JustifiedLine, GetsTheWordSpacingOfThePage)
{
    const std::string html = page_of(GetParam().draw);
    EXPECT_EQ(htm_test::line_texts(html).at(0), "Lines keep the width of the page") << html;
    EXPECT_NEAR(style_number(html, "word-spacing:"), GetParam().wordSpacing, 0.11) << html;
    // Never grown to fill the width.
    EXPECT_NEAR(style_number(html, "font-size:"), kSize, 0.05) << html;
}

const spacing_case kJustified[] = {
    {"words drawn apart", [](page& p) { draw_spread(p, 700, 9); }, 3.0},
    {"words spread wide", [](page& p) { draw_spread(p, 700, 11); }, 5.0},
    {"blanks widened by the word spacing operator",
     [](page& p) {
         p.text(72, 600, "x", {.face = font::courier, .size = kSize});
         p.raw_content("BT /F8 10 Tf 4 Tw 72 700 Td (Lines keep the width of the page) Tj ET");
     },
     4.0},
    {"words a blank apart", [](page& p) { draw_spread(p, 700, kAdvance); }, -1},
};
INSTANTIATE_TEST_SUITE_P(Pages, JustifiedLine, testing::ValuesIn(kJustified));

struct size_case {
    const char* name;
    std::function<void(page&)> draw;
    double size;           // points: the size written in pixels
    bool letterSpaced;     // a positive letter-spacing is written
};

std::ostream& operator<<(std::ostream& out, const size_case& c)
{
    return out << c.name;
}

class NarrowLine : public testing::TestWithParam<size_case> {};

// A line the screen sets narrower than the page keeps its own size.
TEST_P(NarrowLine, KeepsItsOwnSize)
{
    const std::string html = page_of(GetParam().draw);
    EXPECT_NEAR(style_number(html, "font-size:"), GetParam().size, 0.05) << html;
    EXPECT_EQ(style_number(html, "letter-spacing:") > 0, GetParam().letterSpaced) << html;
}

const size_case kNarrow[] = {
    {"letters drawn apart",
     [](page& p) {
         p.text(72, 600, "x", {.size = 12});
         p.raw_content("BT /F0 12 Tf 1.5 Tc 72 700 Td (HEADING) Tj ET");
     },
     12, true},
    // Each character of the font is an em wide. No installed face holds
    // Japanese: its widths are the page's.
    {"Japanese",
     [](page& p) { p.unicode_text(72, 700, U"\u65E5\u672C\u8A9E\u306E\u6587\u66F8\u3092\u8AAD\u3080\u4EBA", 12); },
     12, false},
    // Hebrew the browser draws in the face it falls back to (DejaVu Sans),
    // narrower than the page's em: the letters are spread.
    {"Hebrew",
     [](page& p) { p.unicode_text(72, 700, U"\u05DD\u05DC\u05D5\u05E2\u05DD\u05D5\u05DC\u05E9\u05D0\u05D1", 12); },
     12, true},
};
INSTANTIATE_TEST_SUITE_P(Pages, NarrowLine, testing::ValuesIn(kNarrow));

struct lines_case {
    const char* name;
    std::function<void(page&)> draw;
    std::vector<std::string> lines;  // the line blocks' texts, in any order
};

std::ostream& operator<<(std::ostream& out, const lines_case& c)
{
    return out << c.name;
}

class Lines : public testing::TestWithParam<lines_case> {};

TEST_P(Lines, AreThePagesLines)
{
    const std::string html = page_of(GetParam().draw);
    std::vector<std::string> lines = htm_test::line_texts(html);
    std::vector<std::string> expected = GetParam().lines;
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected) << html;
}

const lines_case kLines[] = {
    // Small print raised into a title's box, on a baseline of its own.
    {"small print over a title",
     [](page& p) {
         p.text(72, 700, "Annual Return", {.size = 12});
         p.text(150, 704, "form 1040 only", {.size = 5.9});
     },
     {"form 1040 only", "Annual Return"}},
    // Two table headers of different sizes side by side.
    {"headers of two sizes",
     [](page& p) {
         p.text(72, 700, "Market", {.size = 10});
         p.text(111, 703.2, "NSSF", {.size = 6});
     },
     {"Market", "NSSF"}},
    // A word in a size not far from the line's on its baseline stays in it.
    {"heading words in two sizes",
     [](page& p) {
         p.text(72, 700, "Chapter", {.size = 12});
         p.text(118, 700, "one", {.size = 9});
     },
     {"Chapter one"}},
    // The comma is a string of another font, so a word of its own; the
    // marker is raised by more than half its size.
    {"footnote marker after a comma",
     [](page& p) {
         p.text(72, 700, "Thunderbird", {.size = 12});
         p.text(136.7, 700, ",", {.face = font::times_roman, .size = 12});
         p.text(139.7, 705.5, "[9]", {.size = 7});
         p.text(150.5, 700, "and more", {.size = 12});
     },
     {"Thunderbird,[9] and more"}},
    {"footnote marker before a blank",
     [](page& p) {
         p.text(72, 700, "see", {.size = 12});
         p.text(91.4, 705.5, "[4]", {.size = 7});
         p.text(104, 700, "and more", {.size = 12});
     },
     {"see[4] and more"}},
};
INSTANTIATE_TEST_SUITE_P(Pages, Lines, testing::ValuesIn(kLines));

// Lines in a face that the screen's stands in for, far wider than the
// page's (no Garamond here: the page's widths are Times's), condensed as
// far as they go: a line that needs a slightly smaller size than the line
// before takes it, or it would end past the page's end.
TEST(CondensedLines, TakeTheSizeTheyNeed)
{
    const std::string text = "Separate living quarters are those in which the occupants live";
    const std::string content = "BT /N0 10 Tf -0.9 Tc 1.5 Tw 72 700 Td (" + text + ") Tj ET\n"
                                "BT /N0 10 Tf -0.95 Tc 1.55 Tw 72 688 Td (" + text + ") Tj ET\n";
    const std::string html = htm_test::page_of_bytes(
        test_support::named_face_page(kPageWidth, kPageHeight, {{"Garamond", test_support::kSerifFlags}}, {}, content),
        "condensed");
    const std::size_t second = html.find("<span id=", html.find("<span id=") + 1);
    ASSERT_NE(second, std::string::npos) << html;
    const double first_size = style_number(html, "font-size:");
    const double second_size = style_number(html.substr(second), "font-size:");
    EXPECT_LE(style_number(html, "letter-spacing:"), -0.1) << html;
    EXPECT_LT(second_size, first_size) << html;
}

struct narrowing_case {
    const char* name;
    std::function<void(page&)> draw;
    bool narrowed;  // the line's block carries a horizontal scale
};

std::ostream& operator<<(std::ostream& out, const narrowing_case& c)
{
    return out << c.name;
}

class WiderOnTheScreen : public testing::TestWithParam<narrowing_case> {};

// A line that the screen would still set wider than the page, once its
// size is chosen, is narrowed by a scale of its block, never spaced out
// further; other lines carry no scale.
TEST_P(WiderOnTheScreen, IsNarrowedAsAWhole)
{
    const std::string html = page_of(GetParam().draw);
    const std::size_t at = html.find(";transform:scaleX(");
    EXPECT_EQ(at != std::string::npos, GetParam().narrowed) << html;
    if (at == std::string::npos)
        return;
    const double scale = std::stod(html.substr(at + std::string(";transform:scaleX(").size()));
    EXPECT_GT(scale, 0.5) << html;
    EXPECT_LT(scale, 1) << html;
    EXPECT_LE(style_number(html, "word-spacing:"), 0) << html;
    EXPECT_LE(style_number(html, "letter-spacing:"), 0) << html;
}

const narrowing_case kNarrowing[] = {
    // Helvetica's letters drawn 3 points closer than their advances: the
    // size the page writer keeps (pulled towards its own) is still too wide.
    {"letters squeezed together",
     [](page& p) {
         p.text(72, 600, "x", {.size = 12});
         p.raw_content("BT /F0 12 Tf -3 Tc 72 700 Td (SQUEEZED TOGETHER) Tj ET");
     },
     true},
    {"letters drawn apart",
     [](page& p) {
         p.text(72, 600, "x", {.size = 12});
         p.raw_content("BT /F0 12 Tf 1.5 Tc 72 700 Td (HEADINGS APART) Tj ET");
     },
     false},
    {"words spread wide", [](page& p) { draw_spread(p, 700, 11); }, false},
};
INSTANTIATE_TEST_SUITE_P(Pages, WiderOnTheScreen, testing::ValuesIn(kNarrowing));

// A right-to-left line in a cell, set flush with the cell's right side, its
// sentence ending in a no-break space drawn left of it: anchored at its right
// end, without the blank.
TEST(RightToLeftLine, IsAnchoredAtItsRightEnd)
{
    const std::string html = page_of([](page& p) {
        p.rect({300, 690, 220, 25}, {.stroke = pdf_fixture::black});
        // Four letters and the blank, an em each; the words 3 points apart.
        p.unicode_text(420, 698, U"\u00A0\u05DD\u05DC\u05D5\u05E2", 12).unicode_text(483, 698, U"\u05DD\u05D5", 12);
    });
    EXPECT_EQ(html.find("&#160;"), std::string::npos) << html;
    EXPECT_NE(html.find("id=\"_507:"), std::string::npos) << html;
    EXPECT_NE(html.find(";left:507;transform:translateX(-100%)\">"), std::string::npos) << html;
    EXPECT_EQ(htm_test::line_texts(html),
              std::vector<std::string>{"&#1493;&#1501; &#1506;&#1493;&#1500;&#1501;"})
        << html;
}

}  // namespace
