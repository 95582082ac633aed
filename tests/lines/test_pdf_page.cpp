// A fixture document through the 72-dpi text device and the layout.
#include "lines_support.h"

#include "../text/text_pages.h"
#include "overlap_heads.h"
#include "pdf_fixture.h"
#include "pdf_tdev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using pdfr::pdf_text_device;

namespace {

using Texts = std::vector<std::string>;

constexpr double kLeading = 14;  // points between baselines
constexpr double kFontSize = 10;

void column(pdf_fixture::page& page, double x, double top, const Texts& lines)
{
    double y = top;
    for (const auto& text : lines) {
        page.text(x, y, text, {.face = pdf_fixture::font::helvetica, .size = kFontSize});
        y -= kLeading;
    }
}

TEST(PdfPage, TwoColumnsReadAsTwoFlows)
{
    const Texts left{"The left column begins", "here and goes on down", "to its last line."};
    const Texts right{"The right column starts", "beside it and ends", "a line lower", "than the left one."};
    pdf_fixture::document doc;
    auto& page = doc.add_page(612, 792);
    column(page, 72, 720, left);
    column(page, 330, 720, right);

    text_test::page_collector collector;
    const pdfr::page_context context(pdfr::shared_layout_profile());
    pdf_text_device device("ExcelOutputDev", false, context);
    collector.collect(device, doc);
    device.text_page().coalesce();
    const pdfr::TextLayout& text = device.text_page().layout();

    EXPECT_EQ(text.primaryRot, 0);
    EXPECT_TRUE(text.primaryLR);
    EXPECT_EQ(lines_test::block_texts(text), (std::vector<Texts>{left, right}));
    EXPECT_EQ(lines_test::flow_texts(text), (std::vector<Texts>{left, right}));
    ASSERT_EQ(text.nBlocks, 2);
    EXPECT_GT(text.blocks[1]->col, text.blocks[0]->col + text.blocks[0]->nColumns);
}

// Hebrew drawn as it is seen, its last letter first: each line reads from
// its right end, a number in it from left to right, and Latin text stays.
TEST(PdfPage, RightToLeftLinesReadFromTheRight)
{
    pdf_fixture::document doc;
    auto& page = doc.add_page(612, 792);
    // Each letter is one em wide; words 3 points apart.
    page.unicode_text(72, 700, U"\u05DD\u05DC\u05D5\u05E2", 12).unicode_text(123, 700, U"\u05DD\u05D5\u05DC\u05E9", 12);
    page.unicode_text(72, 680, U"\u05D0", 12).unicode_text(87, 680, U"2024", 12).unicode_text(138, 680, U"\u05D1", 12);
    page.text(72, 660, "plain line", {.size = 12});

    text_test::page_collector collector;
    const pdfr::page_context context(pdfr::shared_layout_profile());
    pdf_text_device device("ExcelOutputDev", false, context);
    collector.collect(device, doc);
    device.text_page().coalesce();
    const pdfr::TextLayout& text = device.text_page().layout();
    Texts lines;
    for (const pdfr::TextBlock* blk : text.blocks)
        for (const auto& line : lines_test::line_texts(*blk))
            lines.push_back(line);
    EXPECT_EQ(lines, (Texts{"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", "\u05D1 2024 \u05D0", "plain line"}));
}

// Before a page is written, lines left without words leave their block
// (its chain, its last inserted line, its line count), and a line without
// a baseline gets one at 0.72 of its box from the top. The layout makes
// neither kind of line: the test makes them from laid-out ones.
TEST(PdfPage, RepairDropsLinesWithoutWordsAndSetsMissingBaselines)
{
    pdf_fixture::document doc;
    column(doc.add_page(612, 792), 72, 720, {"first line", "second line", "third line", "fourth line"});
    text_test::page_collector collector;
    const pdfr::page_context context(pdfr::shared_layout_profile());
    pdf_text_device device("ExcelOutputDev", false, context);
    collector.collect(device, doc);
    device.text_page().coalesce();
    const pdfr::TextLayout& text = device.text_page().layout();
    ASSERT_EQ(text.nBlocks, 1);
    pdfr::TextBlock& block = *text.blocks[0];
    ASSERT_EQ(block.nLines, 4);
    pdfr::TextLine* first = block.lines;
    pdfr::TextLine* third = first->next->next;
    ASSERT_EQ(block.curLine, third->next);  // the lines came top down

    first->next->words = nullptr;
    third->next->words = nullptr;
    third->base = -1;
    device.repair_lines();

    EXPECT_EQ(lines_test::line_texts(block), (Texts{"first line", "third line"}));
    EXPECT_EQ(block.nLines, 2);
    EXPECT_EQ(block.curLine, third);
    EXPECT_EQ(third->next, nullptr);
    EXPECT_NEAR(third->base, third->yMin + 0.72 * (third->yMax - third->yMin), 1e-9);
    EXPECT_GT(first->base, 0);
}

// Two heads drawn at one place glyph by glyph (a text object or a text
// move to every glyph, blanks drawn or skipped): each keeps its own
// letters, in the layouts of every product, whichever glyph of the other
// head lies nearer along the line.
TEST(PdfPage, HeadsDrawnGlyphByGlyphAtOnePlaceKeepTheirLetters)
{
    namespace heads = test_support::heads;
    for (const bool word : {false, true})
        for (const heads::placing how : {heads::placing::text_matrix, heads::placing::text_move})
            for (const bool blanks : {false, true}) {
                SCOPED_TRACE(std::string(word ? "word processor" : "shared") + " layout, " +
                             (how == heads::placing::text_matrix ? "a text object" : "a text move") +
                             " a glyph, blanks " + (blanks ? "drawn" : "skipped"));
                text_test::page_collector collector;
                const pdfr::page_context context(word ? pdfr::word_layout_profile(true) : pdfr::shared_layout_profile());
                pdf_text_device device("ExcelOutputDev", false, context);
                collector.collect(device, heads::heads_page(how, blanks));
                device.text_page().coalesce();
                Texts lines;
                for (const pdfr::TextBlock* blk : device.text_page().layout().blocks)
                    for (const auto& line : lines_test::line_texts(*blk))
                        lines.push_back(line);
                std::sort(lines.begin(), lines.end());
                EXPECT_EQ(lines, (Texts{heads::kOver, heads::kUnder, heads::kBody}));
            }
}

}  // namespace
