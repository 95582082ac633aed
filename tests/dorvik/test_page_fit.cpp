// Flowing pages that fit the reader's page: a listing of code is no table
// (its columns are blanks of a fixed-pitch face lining up), while a typed
// table of figures stays one.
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

// A line of one word starting `column` advances right of x = 72, in the
// face font, its characters `pitch` apart.
pdfr::TextLine* piece(made_lines& made, double column, const std::u32string& text, double base,
                      const char* font = "f30", double pitch = kPitch)
{
    const double x0 = 72 + column * kPitch;
    return made.line({{.text = text, .x0 = x0, .x1 = x0 + static_cast<double>(text.size()) * pitch, .size = kSize,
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

TEST(RtfListing, FixedPitchCodeOnTheGridOfBlanksIsAListing)
{
    struct listing_case {
        const char* name;
        std::u32string left[2];   // the pieces of the first column
        std::u32string right[2];  // of the second
        double secondColumn;      // advances from the left edge
        const char* font;
        double pitch;             // of the second column's words
        bool listing;
    };
    const listing_case cases[] = {
        {"Courier code, comments after whole blanks", {U"rate=0.1;", U"f(rate)"}, {U"#start", U"#call"}, 30, "f30",
         kPitch, true},
        {"Lucida Console", {U"rate=0.1;", U"f(rate)"}, {U"//start", U"//call"}, 30, "f31", kPitch, true},
        {"a typed table of figures", {U"Income", U"Taxes"}, {U"1,040", U"(120)"}, 30, "f30", kPitch, false},
        {"a piece off the grid", {U"rate=0.1;", U"f(rate)"}, {U"#start", U"#call"}, 30.5, "f30", kPitch, false},
        {"Arial", {U"rate=0.1;", U"f(rate)"}, {U"#start", U"#call"}, 30, "f10", kPitch, false},
        {"two pitches", {U"rate=0.1;", U"f(rate)"}, {U"#start", U"#call"}, 30, "f30", 0.8 * kPitch, false},
    };
    for (const listing_case& c : cases) {
        made_lines made;
        const auto region = region_of({{piece(made, 0, c.left[0], 100, c.font), piece(made, 4, c.left[1], 110, c.font)},
                                       {piece(made, c.secondColumn, c.right[0], 100, c.font, c.pitch),
                                        piece(made, c.secondColumn, c.right[1], 110, c.font, c.pitch)}});
        EXPECT_EQ(rtf_page_writer::isListing(*region), c.listing) << c.name;
    }
}

}  // namespace
