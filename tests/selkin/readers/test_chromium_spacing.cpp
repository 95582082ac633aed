// Lines in headless Chromium end where the page ends them: a justified
// line's last word, a line the screen sets narrower than the page, and a
// right-to-left line in a cell, which stays inside the cell. Skipped where
// Chromium is not installed.
#include "chromium_report.h"
#include "htm_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

using htm_test::kChromium;

// Appended to the page file: the left and right ends of the first line
// block's text on the screen, in CSS pixels.
const char kEndsReport[] =
    "<script>var d=document.querySelectorAll('div.pos')[1],r=document.createRange();r.selectNodeContents(d);"
    "var b=r.getBoundingClientRect(),p=document.createElement('pre');p.id='report';"
    "p.textContent=b.left.toFixed(2)+' '+b.right.toFixed(2);document.body.appendChild(p);</script>";

// The left and right ends Chromium shows, or nothing when it wrote no report.
std::optional<std::pair<double, double>> shown_ends(const std::string& html, const fs::path& folder)
{
    const std::optional<std::string> report = htm_test::chromium_report(html, kEndsReport, folder);
    if (!report)
        return std::nullopt;
    const std::size_t blank = report->find(' ');
    return std::make_pair(std::stod(*report), std::stod(report->substr(blank + 1)));
}

struct ends_case {
    const char* name;
    std::function<void(pdf_fixture::page&)> draw;
    double left;   // points: where the page's ink of the line starts
    double right;  // and ends
    bool anchoredLeft = true;  // the line block starts at its left end
};

std::ostream& operator<<(std::ostream& out, const ends_case& c)
{
    return out << c.name;
}

class ChromiumEnds : public testing::TestWithParam<ends_case> {};

// The line's right end within 2 % of its width of the page's, its left end
// (where the block is anchored) within a pixel and a half (the block's left
// edge is a whole pixel).
TEST_P(ChromiumEnds, LineEndsWhereThePageEndsIt)
{
    if (!fs::exists(kChromium))
        GTEST_SKIP() << "Chromium is not installed";
    pdf_fixture::document doc;
    GetParam().draw(doc.add_page(612, 792));
    const fs::path folder = htm_test::fresh_folder("chromium-ends");
    const auto pages = htm_test::convert(doc, folder);
    const auto ends = shown_ends(pages.at(0), folder);
    ASSERT_TRUE(ends.has_value()) << pages.at(0);
    const double width = GetParam().right - GetParam().left;
    EXPECT_NEAR(ends->second, GetParam().right, 0.02 * width) << pages.at(0);
    if (GetParam().anchoredLeft) {
        EXPECT_NEAR(ends->first, GetParam().left, 1.5) << pages.at(0);
    }
}

// Draws Courier words (0.6 em a character) from x = 72 with `gap` points
// between them.
void spread(pdf_fixture::page& p, double gap)
{
    double x = 72;
    for (const char* word : {"Justified", "lines", "keep", "the", "width", "of", "their", "column"}) {
        p.text(x, 700, word, {.face = pdf_fixture::font::courier, .size = 10});
        x += 6 * std::string(word).size() + gap;
    }
}

const ends_case kEnds[] = {
    // 39 characters 6 points wide and seven gaps.
    {"justified paragraph line", [](pdf_fixture::page& p) { spread(p, 10); }, 72, 72 + 39 * 6 + 7 * 10},
    {"blanks widened by the word spacing operator",
     [](pdf_fixture::page& p) {
         p.text(72, 600, "x", {.face = pdf_fixture::font::courier, .size = 10});
         p.raw_content("BT /F8 10 Tf 5 Tw 72 700 Td (Justified lines keep the width of their column) Tj ET");
     },
     72, 72 + 46 * 6 + 7 * 5},
    // Eight letters of Helvetica (5.223 em at 12 points) and seven gaps
    // of 1.5 points: the screen sets the word narrower than the page.
    {"letters drawn apart",
     [](pdf_fixture::page& p) {
         p.text(72, 600, "x", {.size = 12});
         p.raw_content("BT /F0 12 Tf 1.5 Tc 72 700 Td (HEADINGS) Tj ET");
     },
     72, 72 + 12 * 5.223 + 7 * 1.5},
    // A list item of a justified list: a bullet, then Courier words spread
    // from 86 to the column's end. The browser's marker stands for the
    // bullet; the words must still end where the page ends them.
    {"justified list item",
     [](pdf_fixture::page& p) {
         p.text(72, 700, "\xB7", {.face = pdf_fixture::font::symbol, .size = 10});
         double x = 86;
         for (const char* word : {"Justified", "items", "keep", "the", "width", "of", "their", "column"}) {
             p.text(x, 700, word, {.face = pdf_fixture::font::courier, .size = 10});
             x += 6 * std::string(word).size() + 10;
         }
     },
     86, 86 + 39 * 6 + 7 * 10, false},
    // A list item a blank apart, its bullet 14 points left of its text (the
    // text 405.264 points of Times at 12 points).
    {"list item",
     [](pdf_fixture::page& p) {
         p.text(72, 700, "\xB7", {.face = pdf_fixture::font::symbol, .size = 12});
         p.text(86, 700, "make educational content more relevant to the modern world taking into account the",
                {.face = pdf_fixture::font::times_roman, .size = 12});
     },
     86, 491.264, false},
    // A right-to-left line flush with a cell's right side (the cell runs to
    // 520), its sentence ending in a no-break space drawn left of it: each
    // character of the font is an em wide, the words 3 points apart.
    {"right-to-left line in a cell",
     [](pdf_fixture::page& p) {
         p.rect({300, 690, 220, 25}, {.stroke = pdf_fixture::black});
         p.unicode_text(420, 698, U"\u00A0\u05DD\u05DC\u05D5\u05E2", 12).unicode_text(483, 698, U"\u05DD\u05D5", 12);
     },
     432, 507, false},
};
INSTANTIATE_TEST_SUITE_P(Lines, ChromiumEnds, testing::ValuesIn(kEnds));

}  // namespace
