// A fixture document through the 72-dpi text device and the layout.
#include "lines_support.h"

#include "../text/text_pages.h"
#include "pdf_fixture.h"
#include "pdf_tdev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    pdf_text_device device("ExcelOutputDev", false);
    collector.collect(device, doc);
    auto& text = device.text_page();
    text.coalesce(false, false);

    EXPECT_EQ(text.primaryRot, 0);
    EXPECT_TRUE(text.primaryLR);
    EXPECT_EQ(lines_test::block_texts(text), (std::vector<Texts>{left, right}));
    EXPECT_EQ(lines_test::flow_texts(text), (std::vector<Texts>{left, right}));
    ASSERT_EQ(text.nBlocks, 2);
    EXPECT_GT(text.blocks[1]->col, text.blocks[0]->col + text.blocks[0]->nColumns);
}

}  // namespace
