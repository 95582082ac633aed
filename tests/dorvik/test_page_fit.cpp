// Flowing pages that fit the reader's page: a listing of code is no table
// (its columns are blanks of a fixed-pitch face lining up), and a table is
// written only where every cell holds its lines without wrapping them.
#include "rtf_lines.h"

#include "rtf_page.h"

#include "pdf_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using rtf_test::made_lines;

constexpr double kSize = 9;
constexpr double kPitch = 0.6 * kSize;  // Courier's advance, the blank's too

// A line of one word of `chars` characters starting `column` advances
// right of x = 72, in the face font.
pdfr::TextLine* piece(made_lines& made, double column, int chars, double base, const char* font = "f30",
                      double pitch = kPitch)
{
    const double x0 = 72 + column * kPitch;
    return made.line({{.text = std::u32string(static_cast<std::size_t>(chars), U'x'),
                       .x0 = x0,
                       .x1 = x0 + chars * pitch,
                       .size = kSize,
                       .font = font}},
                     base);
}

// A region of columns, each given by its lines.
std::unique_ptr<pdfr::TextRegion> region_of(std::vector<std::vector<pdfr::TextLine*>> columns)
{
    auto region = std::make_unique<pdfr::TextRegion>(3);
    for (const auto& lines : columns) {
        auto column = std::make_unique<pdfr::TextColumn>(lines.front());
        for (std::size_t k = 1; k < lines.size(); ++k)
            column->addLine(lines[k]);
        region->addColumn(std::move(column));
    }
    return region;
}

TEST(RtfListing, FixedPitchPiecesOnTheGridOfBlanksAreAListing)
{
    struct listing_case {
        const char* name;
        double secondColumn;  // advances from the left edge
        const char* font;
        double pitch;         // of the second column's words
        bool listing;
    };
    const listing_case cases[] = {
        {"Courier, comments after whole blanks", 30, "f30", kPitch, true},
        {"Lucida Console", 30, "f31", kPitch, true},
        {"Courier, a piece off the grid", 30.5, "f30", kPitch, false},
        {"Arial", 30, "f10", kPitch, false},
        {"two pitches", 30, "f30", 0.8 * kPitch, false},
    };
    for (const listing_case& c : cases) {
        made_lines made;
        const auto region = region_of({{piece(made, 0, 12, 100, c.font), piece(made, 4, 20, 110, c.font)},
                                       {piece(made, c.secondColumn, 18, 100, c.font, c.pitch),
                                        piece(made, c.secondColumn, 22, 110, c.font, c.pitch)}});
        EXPECT_EQ(rtf_page_writer::isListing(*region), c.listing) << c.name;
    }
}

TEST(RtfTableCells, ATableIsWrittenOnlyWhereEveryCellHoldsItsLines)
{
    struct cell_case {
        const char* name;
        double secondLeft;  // points: where the second column starts
        double textWidth;   // points
        bool fits;
    };
    // The first column's line is 60 points wide, from 72 to 132; its cell
    // ends in the middle of the gap to the second column.
    const cell_case cases[] = {
        {"a wide gap", 160, 468, true},
        {"a gap of a point: no room for the reader's face", 133, 468, false},
        {"narrowed to a text narrower than the table", 160, 120, false},
    };
    for (const cell_case& c : cases) {
        made_lines made;
        const auto region = region_of({{made.line({{.text = U"aaaa", .x0 = 72, .x1 = 132, .size = kSize}}, 100)},
                                       {made.line({{.text = U"bbbb", .x0 = c.secondLeft, .x1 = c.secondLeft + 60,
                                                    .size = kSize}},
                                                  100)}});
        EXPECT_EQ(rtf_page_writer::cellsHoldTheirLines(*region, 72, c.textWidth), c.fits) << c.name;
    }
}

}  // namespace
