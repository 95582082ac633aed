// Lines in headless Chromium stay where the page has them: at every zoom
// of the zoom script, and when the browser draws characters the written
// face lacks in a face of its own. Skipped where Chromium is not
// installed.
#include "chromium_report.h"
#include "glyph_fixtures.h"
#include "htm_files.h"
#include "htm_support.h"
#include "mapped_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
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
// paragraph spaces them, its last line short; a line of Helvetica whose
// letters the page draws apart, and one whose letters it squeezes together
// (the page writer narrows it by a horizontal scale).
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
    p.raw_content("BT /F0 12 Tf -3 Tc 72 580 Td (SQUEEZED TOGETHER) Tj ET");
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
    ASSERT_NE(pages.at(0).find("scaleX("), std::string::npos) << pages.at(0);
    const std::string script = std::string(single ? kZoomScript : "") + kZoomReport;
    std::string trouble;
    const std::optional<std::string> report = htm_test::chromium_report(pages.at(0), script.c_str(), folder, &trouble);
    ASSERT_TRUE(report.has_value()) << trouble;
    const auto rows = numbers_of(*report);
    ASSERT_EQ(rows.size(), 8U) << *report;
    for (const std::vector<double>& row : rows) {
        ASSERT_EQ(row.size(), 2U) << *report;
        EXPECT_NEAR(row[1], 2 * row[0], 2.0) << *report << "\n" << pages.at(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ChromiumZoom, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& form) { return form.param ? "Single" : "FrameSet"; });

// ---- faces the browser falls back to ---------------------------------------------------

// Appended to a page file: the left and right ends of every line block's
// text, a line of the report a block.
const char kExtentsReport[] =
    "<script>var out=[],divs=document.querySelectorAll('div.pos');"
    "for(var d=1;d<divs.length;d++){var r=document.createRange();r.selectNodeContents(divs[d]);"
    "var b=r.getBoundingClientRect();out.push(b.left.toFixed(2)+' '+b.right.toFixed(2));}"
    "var p=document.createElement('pre');p.id='report';p.textContent=out.join('\\n');"
    "document.body.appendChild(p);</script>";

struct extent {
    double left;   // points
    double right;
};

struct fallback_case {
    const char* name;
    double page_width;
    std::function<std::string(std::vector<extent>&)> pdf;  // the file, and the page's line extents in page order
};

std::ostream& operator<<(std::ostream& out, const fallback_case& c)
{
    return out << c.name;
}

class ChromiumFallback : public testing::TestWithParam<fallback_case> {};

// No line's text starts left of the page or ends past its right edge, and
// each line's two ends lie within 2 % of its width of the page's.
TEST_P(ChromiumFallback, LinesStayWhereThePageHasThem)
{
    if (!fs::exists(kChromium))
        GTEST_SKIP() << "Chromium is not installed";
    std::vector<extent> want;
    const std::string pdf = GetParam().pdf(want);
    static int run = 0;
    const std::string html = htm_test::page_of_bytes(pdf, "fallback" + std::to_string(++run));
    const fs::path folder = htm_test::fresh_folder("chromium-fallback" + std::to_string(run));
    std::string trouble;
    const std::optional<std::string> report = htm_test::chromium_report(html, kExtentsReport, folder, &trouble);
    ASSERT_TRUE(report.has_value()) << trouble;
    const auto shown = numbers_of(*report);
    ASSERT_EQ(shown.size(), want.size()) << *report << "\n" << html;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        ASSERT_EQ(shown[k].size(), 2U) << *report;
        EXPECT_GE(shown[k][0], 0) << "line " << k << "\n" << html;
        EXPECT_LE(shown[k][1], GetParam().page_width) << "line " << k << "\n" << html;
        const double width = want[k].right - want[k].left;
        EXPECT_NEAR(shown[k][0], want[k].left, 0.02 * width) << "line " << k << "\n" << html;
        EXPECT_NEAR(shown[k][1], want[k].right, 0.02 * width) << "line " << k << "\n" << html;
    }
}

// Runs of words drawn from x, `gap` points apart, each its characters in
// the order the page draws them; the line's extent goes to `want`.
void add_line(std::vector<mapped_fixtures::run>& runs, std::vector<extent>& want,
              const std::vector<mapped_fixtures::face>& faces, const std::vector<std::u32string>& words, double x,
              double y, double size, double gap)
{
    const double left = x;
    for (const std::u32string& word : words) {
        runs.push_back({0, x, y, size, word});
        x += mapped_fixtures::run_width(faces, runs.back()) + gap;
    }
    want.push_back({left, x - gap});
}

// Arabic in presentation forms (U+FE70-U+FEFF), which the browser draws in
// DejaVu Sans, in a font that the page names Arial and whose advances are
// three fifths of DejaVu Sans's: right-to-left lines near the page's left
// edge, each word's letters drawn from its last.
std::string arabic_page(std::vector<extent>& want)
{
    // DejaVu Sans's advances, per mille.
    const std::map<char32_t, int> dejavu = {{U'\uFE91', 278}, {U'\uFE92', 302}, {U'\uFE90', 982}, {U'\uFEB3', 838},
                                            {U'\uFEB4', 892}, {U'\uFEE3', 536}, {U'\uFEE4', 578}, {U'\uFEAE', 552},
                                            {U'\uFEA9', 445}, {U'\uFEF3', 278}, {U'\uFEEA', 536}, {U'\uFEE1', 619}};
    mapped_fixtures::face arial{"ArialMT", {}};
    for (const auto& [c, advance] : dejavu)
        arial.advances[c] = advance * 3 / 5;
    const std::vector<mapped_fixtures::face> faces = {arial};
    const std::vector<std::u32string> words = {U"\uFEEA\uFEE4\uFEB3", U"\uFEAE\uFEF4\uFE91", U"\uFE90\uFEB4\uFEE3",
                                               U"\uFEA9", U"\uFEE1\uFE92\uFEF3", U"\uFEAE\uFEB4\uFE91"};
    std::vector<mapped_fixtures::run> runs;
    double y = 700;
    for (std::size_t count = 4; count <= 8; ++count, y -= 18) {
        std::vector<std::u32string> line;
        for (std::size_t k = 0; k < count; ++k)
            line.push_back(words[(k + count) % words.size()]);
        add_line(runs, want, faces, line, 72, y, 12, 3);
    }
    return mapped_fixtures::page_pdf(612, 792, faces, runs);
}

// Cyrillic in a font the page names Arial, two thirds as wide as Arial's
// Cyrillic (which the browser draws in Liberation Sans), in lines
// justified from 72 to 372 (the words at least 4 points apart, wider than
// a blank) and a short last line.
std::string cyrillic_page(std::vector<extent>& want)
{
    constexpr double kSize = 11;
    constexpr double kColumn = 300;   // points
    constexpr double kLeastGap = 4;   // points
    // Liberation Sans's advances, per mille.
    const std::map<char32_t, int> liberation = {{U'\u0416', 923}, {U'\u0438', 559}, {U'\u0432', 531},
                                                {U'\u043E', 556}, {U'\u0439', 559}, {U'\u0442', 458},
                                                {U'\u0435', 556}, {U'\u043A', 438}, {U'\u0441', 500}};
    mapped_fixtures::face arial{"ArialMT", {}};
    for (const auto& [c, advance] : liberation)
        arial.advances[c] = advance * 2 / 3;
    const std::vector<mapped_fixtures::face> faces = {arial};
    const std::vector<std::u32string> words = {U"\u0416\u0438\u0432\u043E\u0439", U"\u0442\u0435\u043A\u0441\u0442",
                                               U"\u0432\u0435\u0441\u0442\u0438", U"\u043A\u043E\u0442",
                                               U"\u0441\u0435\u0442\u043A\u0438"};
    const auto width = [&faces](const std::u32string& word) {
        return mapped_fixtures::run_width(faces, {0, 0, 0, kSize, word});
    };
    std::vector<mapped_fixtures::run> runs;
    std::size_t next = 0;
    double y = 700;
    for (int k = 0; k < 4; ++k, y -= 14) {
        std::vector<std::u32string> line;
        double text = 0;
        while (line.empty() || text + width(words[next % words.size()]) + kLeastGap * static_cast<double>(line.size()) <= kColumn) {
            line.push_back(words[next++ % words.size()]);
            text += width(line.back());
        }
        add_line(runs, want, faces, line, 72, y, kSize, (kColumn - text) / static_cast<double>(line.size() - 1));
    }
    add_line(runs, want, faces, {words[0], words[3]}, 72, y, kSize, kLeastGap);
    return mapped_fixtures::page_pdf(612, 792, faces, runs);
}

// Bars of a bar-code font that its map reads as the dingbat bars
// U+2758-U+2759, 40 points high, over a caption in Helvetica: the bars are
// no text, the caption "Code" (2.39 em) is.
std::string bar_code_page(std::vector<extent>& want)
{
    want = {{20, 20 + 12 * 2.39}};
    return glyph_fixtures::page_pdf("BT /GD 40 Tf 20 200 Td (ABBABABBAABABBABABBAABABBABABBAABABBABA) Tj ET "
                                    "BT /F1 12 Tf 20 150 Td (Code) Tj ET");
}

const fallback_case kFallbacks[] = {
    {"arabic presentation forms", 612, arabic_page},
    {"cyrillic in a face mapped to Arial", 612, cyrillic_page},
    {"dingbat bar code", glyph_fixtures::kPageSide, bar_code_page},
};
INSTANTIATE_TEST_SUITE_P(Faces, ChromiumFallback, testing::ValuesIn(kFallbacks));

}  // namespace
