// Body text in a Type 3 font as headless Chromium shows it: 10 point type
// shows at about 10 pixels, its letters not spread, each line ending where
// the page ends it, whatever the scale of the font's matrix (TeX's bitmap
// fonts, a 100-unit grid, 1000 units, a slanted matrix, glyphs in device
// pixels). Skipped where Chromium is not installed.
#include "chromium_report.h"
#include "htm_support.h"
#include "type3_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using type3_fixtures::font_shape;

using htm_test::kChromium;

constexpr double kSmallestSize = 9;      // CSS pixels: 10 point type shown
constexpr double kLargestSize = 12;
constexpr double kMostSpreading = 0.05;  // em
constexpr double kEndShare = 0.02;       // x the line's length: its end this close to the page's

// Appended to the page file: of every line block, the size and the letter
// spacing of its text as shown (CSS pixels) and the right end of its text
// on the screen, one line of the report a block.
const char kReport[] =
    "<script>var out=[],divs=document.querySelectorAll('div.pos');"
    "for(var d=0;d<divs.length;d++){var s=divs[d].querySelector('span');if(!s)continue;"
    "var c=getComputedStyle(s),r=document.createRange();r.selectNodeContents(divs[d]);"
    "var l=c.letterSpacing=='normal'?0:parseFloat(c.letterSpacing);"
    "out.push(parseFloat(c.fontSize)+' '+l+' '+r.getBoundingClientRect().right.toFixed(2));}"
    "var p=document.createElement('pre');p.id='report';p.textContent=out.join('\\n');"
    "document.body.appendChild(p);</script>";

struct shown_line {
    double size = 0;     // CSS pixels
    double spacing = 0;  // CSS pixels
    double right = 0;
};

std::vector<shown_line> shown_lines(const std::string& html, const fs::path& folder)
{
    std::vector<shown_line> lines;
    const std::optional<std::string> report = htm_test::chromium_report(html, kReport, folder);
    if (!report)
        return lines;
    std::istringstream text(*report);
    for (shown_line line; text >> line.size >> line.spacing >> line.right;)
        lines.push_back(line);
    return lines;
}

class ChromiumType3 : public testing::TestWithParam<font_shape> {};

TEST_P(ChromiumType3, LinesShowAtTheSizeOfTheirType)
{
    if (!fs::exists(kChromium))
        GTEST_SKIP() << "Chromium is not installed";
    const font_shape& shape = GetParam();
    const std::string name = std::string("chromium-type3-") + shape.name;
    const std::string html = htm_test::page_of_bytes(type3_fixtures::page_pdf(shape), name);
    const std::vector<shown_line> lines = shown_lines(html, htm_test::fresh_folder(name));
    ASSERT_EQ(lines.size(), std::size(type3_fixtures::kLines)) << html;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double length = type3_fixtures::line_ems(type3_fixtures::kLines[i]) * type3_fixtures::em_along(shape);
        EXPECT_GE(lines[i].size, kSmallestSize) << "line " << i << "\n" << html;
        EXPECT_LE(lines[i].size, kLargestSize) << "line " << i << "\n" << html;
        EXPECT_LE(lines[i].spacing / lines[i].size, kMostSpreading) << "line " << i << "\n" << html;
        EXPECT_NEAR(lines[i].right, type3_fixtures::kLeft + length, kEndShare * length) << "line " << i << "\n"
                                                                                         << html;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ChromiumType3, testing::ValuesIn(type3_fixtures::kShapes),
                         [](const testing::TestParamInfo<font_shape>& param) { return std::string(param.param.name); });

}  // namespace
