// The HTML pages as headless Chromium shows them: right-to-left lines'
// characters, read left to right on the screen, come in the order the PDF
// page draws them; a line of Helvetica at a fractional size is as wide on
// the screen as on the page; a line sits on its page baseline. Skipped
// where Chromium is not installed.
#include "pdf_wdth.h"
#include "htm_dump.h"
#include "chromium_report.h"
#include "htm_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using htm_test::kChromium;

// Appended to the page file: every line block's characters sorted by
// their left edge on the screen, as hexadecimal code points, one line of
// the report a block.
const char kReport[] =
    "<script>var out=[],divs=document.querySelectorAll('div.pos');"
    "for(var d=1;d<divs.length;d++){var w=document.createTreeWalker(divs[d],NodeFilter.SHOW_TEXT),n,cs=[];"
    "while(n=w.nextNode())for(var i=0;i<n.data.length;i++){if(n.data[i]<=' ')continue;"
    "var r=document.createRange();r.setStart(n,i);r.setEnd(n,i+1);"
    "cs.push([r.getBoundingClientRect().left,n.data.charCodeAt(i).toString(16)]);}"
    "cs.sort(function(a,b){return a[0]-b[0];});out.push(cs.map(function(c){return c[1];}).join(' '));}"
    "var p=document.createElement('pre');p.id='report';p.textContent=out.join('\\n');"
    "document.body.appendChild(p);</script>";

struct screen_case {
    const char* name;
    std::function<void(pdf_fixture::page&)> draw;
    std::vector<std::string> lines;  // each line's characters left to right on the page
};

std::ostream& operator<<(std::ostream& out, const screen_case& c)
{
    return out << c.name;
}

// Appended to the page file: the width of the first line block's text on
// the screen, in CSS pixels.
const char kWidthReport[] =
    "<script>var d=document.querySelectorAll('div.pos')[1],r=document.createRange();r.selectNodeContents(d);"
    "var p=document.createElement('pre');p.id='report';p.textContent=r.getBoundingClientRect().width.toFixed(3);"
    "document.body.appendChild(p);</script>";

std::vector<std::string> shown_lines(const std::string& html, const fs::path& folder,
                                     const char* script = kReport)
{
    std::string trouble;
    const std::optional<std::string> report = htm_test::chromium_report(html, script, folder, &trouble);
    if (!report)
        return {"no report: " + trouble};
    std::istringstream text(*report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

class ChromiumShows : public testing::TestWithParam<screen_case> {};

TEST_P(ChromiumShows, RightToLeftLinesAsThePageDrawsThem)
{
    if (!fs::exists(kChromium))
        GTEST_SKIP() << "Chromium is not installed";
    pdf_fixture::document doc;
    GetParam().draw(doc.add_page(612, 792));
    const fs::path folder = htm_test::fresh_folder("chromium");
    const auto pages = htm_test::convert(doc, folder);
    EXPECT_EQ(shown_lines(pages.at(0), folder), GetParam().lines);
}

// Each letter of the Hebrew font is one em wide; words 3 points apart.
const screen_case kScreens[] = {
    {"two hebrew words",
     [](pdf_fixture::page& p) {
         p.unicode_text(72, 700, U"\u05DD\u05DC\u05D5\u05E2", 12).unicode_text(123, 700, U"\u05DD\u05D5\u05DC\u05E9", 12);
     },
     {"5dd 5dc 5d5 5e2 5dd 5d5 5dc 5e9"}},
    {"number between hebrew words",
     [](pdf_fixture::page& p) {
         p.unicode_text(72, 700, U"\u05D0", 12).unicode_text(87, 700, U"2024", 12).unicode_text(138, 700, U"\u05D1", 12);
     },
     {"5d0 32 30 32 34 5d1"}},
    {"latin word before hebrew words",
     [](pdf_fixture::page& p) {
         p.text(72, 700, "see", {.size = 12});
         p.unicode_text(95, 700, U"\u05D0\u05D1", 12).unicode_text(122, 700, U"\u05D2\u05D3", 12);
     },
     {"73 65 65 5d0 5d1 5d2 5d3"}},
};
INSTANTIATE_TEST_SUITE_P(Lines, ChromiumShows, testing::ValuesIn(kScreens));

// "Hello World" in Helvetica is 5.167 em wide (its font metrics); the page
// writes it in Arial, whose widths are Helvetica's, and Chromium shows it
// with a metric-compatible face.
class ChromiumWidth : public testing::TestWithParam<double> {};

TEST_P(ChromiumWidth, LineAsWideAsOnThePage)
{
    if (!fs::exists(kChromium))
        GTEST_SKIP() << "Chromium is not installed";
    const double size = GetParam();
    pdf_fixture::document doc;
    doc.add_page(612, 792).text(72, 700, "Hello World", {.size = size});
    const fs::path folder = htm_test::fresh_folder("chromium-width");
    const auto pages = htm_test::convert(doc, folder);
    const std::vector<std::string> report = shown_lines(pages.at(0), folder, kWidthReport);
    ASSERT_EQ(report.size(), 1U);
    const double page_width = 5.167 * size;
    EXPECT_NEAR(std::stod(report[0]), page_width, page_width * 0.01) << pages.at(0);
}

INSTANTIATE_TEST_SUITE_P(FractionalSizes, ChromiumWidth, testing::Values(8.966, 9.963, 10.95, 11.955, 14.346));

// The same line with its words' face set to one this machine lacks: the
// stand-in (wider than Helvetica) keeps the size, 12 px, and is condensed
// to the page's width; a blank of the stand-in is a little wider than the
// page's gap, hence 2 %.
TEST(ChromiumStandIn, CondensedLineAsWideAsOnThePage)
{
    if (!fs::exists(kChromium))
        GTEST_SKIP() << "Chromium is not installed";
    const std::string stand_in = "Verdana";
    if (pdfr::pdf_width_getter::family_of(stand_in) == stand_in)
        GTEST_SKIP() << stand_in << " is installed: it stands in for nothing";
    constexpr double kSize = 12;
    pdf_fixture::document doc;
    doc.add_page(612, 792).text(72, 700, "Hello World", {.size = kSize});
    const fs::path folder = htm_test::fresh_folder("chromium-stand-in");
    const auto pages = htm_test::convert(doc, folder, false, "fixture.pdf", [&stand_in](selkin::TextPage& page) {
        for (selkin::TextWord* word : page.wordList())
            word->face = stand_in;
    });
    ASSERT_NE(pages.at(0).find("font-size:12.0px; letter-spacing:-"), std::string::npos) << pages.at(0);
    const std::vector<std::string> report = shown_lines(pages.at(0), folder, kWidthReport);
    ASSERT_EQ(report.size(), 1U);
    const double page_width = 5.167 * kSize;
    EXPECT_NEAR(std::stod(report[0]), page_width, page_width * 0.02) << pages.at(0);
}

// Appended to the page file: where the first line block's baseline lies on
// the screen (the foot of an empty inline block set on it), in CSS pixels.
const char kBaselineReport[] =
    "<script>var d=document.querySelectorAll('div.pos')[1],s=document.createElement('span');"
    "s.style.display='inline-block';s.style.height='0px';s.style.verticalAlign='baseline';"
    "(d.querySelector('span')||d).appendChild(s);"
    "var p=document.createElement('pre');p.id='report';p.textContent=s.getBoundingClientRect().bottom.toFixed(3);"
    "document.body.appendChild(p);</script>";

struct baseline_case {
    pdf_fixture::font face;
    double size;
};

std::ostream& operator<<(std::ostream& out, const baseline_case& c)
{
    return out << pdf_fixture::base_font_name(c.face) << " " << c.size;
}

class ChromiumBaseline : public testing::TestWithParam<baseline_case> {};

// The page draws the line with its baseline 92 points below the top; the
// browser shows it there to within a pixel, whatever the face and size.
TEST_P(ChromiumBaseline, LineSitsOnItsPageBaseline)
{
    if (!fs::exists(kChromium))
        GTEST_SKIP() << "Chromium is not installed";
    constexpr double kPageHeight = 792;
    constexpr double kBaselineY = 700;
    pdf_fixture::document doc;
    doc.add_page(612, kPageHeight).text(72, kBaselineY, "Hexagon", {.face = GetParam().face, .size = GetParam().size});
    const fs::path folder = htm_test::fresh_folder("chromium-baseline");
    const auto pages = htm_test::convert(doc, folder);
    const std::vector<std::string> report = shown_lines(pages.at(0), folder, kBaselineReport);
    ASSERT_EQ(report.size(), 1U);
    EXPECT_NEAR(std::stod(report[0]), kPageHeight - kBaselineY, 1.0) << pages.at(0);
}

using pdf_fixture::font;
INSTANTIATE_TEST_SUITE_P(FacesAndSizes, ChromiumBaseline,
                         testing::Values(baseline_case{font::helvetica, 8.966}, baseline_case{font::helvetica, 12},
                                         baseline_case{font::helvetica_bold, 24},
                                         baseline_case{font::times_roman, 9.963},
                                         baseline_case{font::times_roman, 14.346},
                                         baseline_case{font::courier, 10.95}, baseline_case{font::courier, 20}));

}  // namespace
