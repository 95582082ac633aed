// Lines in headless Chromium stay where the page has them at every zoom
// of the zoom script. Skipped where Chromium is not installed.
#include "chromium_report.h"
#include "htm_files.h"
#include "htm_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using htm_test::kChromium;

// The report's lines, each of numbers.
std::vector<std::vector<double>> numbers_of(const std::string& report)
{
    std::vector<std::vector<double>> rows;
    std::istringstream text(report);
    for (std::string line; std::getline(text, line);) {
        std::istringstream numbers(line);
        rows.emplace_back();
        for (double value = 0; numbers >> value;)
            rows.back().push_back(value);
    }
    return rows;
}

// ---- zoom ------------------------------------------------------------------------------

// Appended to a page file: the right end of every line block's text at
// 100 %, then at 200 % after the zoom script's refresh, a line of the
// report a block.
const char kZoomReport[] =
    "<script>function ends(){var out=[],divs=document.querySelectorAll('div.pos');"
    "for(var d=1;d<divs.length;d++){var r=document.createRange();r.selectNodeContents(divs[d]);"
    "out.push(r.getBoundingClientRect().right);}return out;}"
    "var at100=ends();refresh(200);var at200=ends();var p=document.createElement('pre');p.id='report';"
    "p.textContent=at100.map(function(x,i){return x.toFixed(2)+' '+at200[i].toFixed(2);}).join('\\n');"
    "document.body.appendChild(p);</script>";
// The single file loads no script: the zoom script is given to it as the
// page files load it.
const char kZoomScript[] = "<script src=\"func.js\"></script><script>var zoomlevel=100;var oldzoom=100;</script>";

// Lines of Courier (0.6 em a character at 10 points) whose words stand 8
// to 11 points apart, wider than the face's blanks, as a justified
// paragraph spaces them, its last line short; and a line of Helvetica whose
// letters the page draws apart.
void justified_page(pdf_fixture::page& p)
{
    const std::vector<std::vector<std::string>> lines = {
        {"Justified", "lines", "keep", "the", "width", "of", "their", "column", "at", "every", "zoom"},
        {"the", "zoom", "script", "scales", "the", "blanks", "between", "their", "words"},
        {"as", "it", "scales", "the", "size", "of", "their", "letters", "and", "where", "they", "stand"},
        {"so", "that", "each", "line", "ends", "where", "the", "picture", "has", "it"},
        {"last", "line"},
    };
    double y = 700;
    for (std::size_t k = 0; k < lines.size(); ++k, y -= 14) {
        const double gap = k + 1 == lines.size() ? 6 : 8 + static_cast<double>(k);
        double x = 72;
        for (const std::string& word : lines[k]) {
            p.text(x, y, word, {.face = pdf_fixture::font::courier, .size = 10});
            x += 6 * static_cast<double>(word.size()) + gap;
        }
    }
    p.text(72, 600, "x", {.size = 12});
    p.raw_content("BT /F0 12 Tf 1.5 Tc 72 620 Td (HEADINGS APART) Tj ET");
}

class ChromiumZoom : public testing::TestWithParam<bool> {};

// At 200 % every line ends at twice its place at 100 %, within 2 pixels,
// in a page file of the frame set and in the single file.
TEST_P(ChromiumZoom, LinesEndAtTwiceTheirPlace)
{
    if (!fs::exists(kChromium))
        GTEST_SKIP() << "Chromium is not installed";
    const bool single = GetParam();
    pdf_fixture::document doc;
    justified_page(doc.add_page(612, 792));
    const fs::path folder = htm_test::fresh_folder(single ? "chromium-zoom-single" : "chromium-zoom");
    const auto pages = htm_test::convert(doc, folder, single);
    std::ofstream(folder / "func.js", std::ios::binary) << selkin::html_files_collection::kFuncJs;
    ASSERT_NE(pages.at(0).find("word-spacing:"), std::string::npos) << pages.at(0);
    const std::string script = std::string(single ? kZoomScript : "") + kZoomReport;
    std::string trouble;
    const std::optional<std::string> report = htm_test::chromium_report(pages.at(0), script.c_str(), folder, &trouble);
    ASSERT_TRUE(report.has_value()) << trouble;
    const auto rows = numbers_of(*report);
    ASSERT_EQ(rows.size(), 7U) << *report;
    for (const std::vector<double>& row : rows) {
        ASSERT_EQ(row.size(), 2U) << *report;
        EXPECT_NEAR(row[1], 2 * row[0], 2.0) << *report << "\n" << pages.at(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ChromiumZoom, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& form) { return form.param ? "Single" : "FrameSet"; });

}  // namespace
