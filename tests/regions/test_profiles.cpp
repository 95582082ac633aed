// The layouts side by side: every difference of the word processor's
// region building and region kinds from the shared layout, one row each,
// on hand-made pages; the word processor's layout with and without tables.
#include "regions_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pdfr::layout_profile;
using pdfr::TextColumn;
using pdfr::TextPage;
using pdfr::TextRegion;
using regions_test::line_desc;
using regions_test::page_lines;

constexpr double kLeft = 72;
constexpr double kRight = 540;
constexpr double kTop = 100;
constexpr double kGutter = 24;

// The regions built: per region its columns and lines, "columns x lines".
std::string shape_of(const pdfr::PageRegionsBuilding& built)
{
    std::string out;
    for (const auto& region : built.regions) {
        std::size_t lines = 0;
        for (const auto& column : region->columns)
            lines += column->lines.size();
        out += (out.empty() ? "" : " ") + std::to_string(region->nColumns) + "x" + std::to_string(lines);
    }
    return out;
}

// n columns of `rows` lines across the text area, as one region (or
// whatever the layout makes of them).
void add_columns(page_lines& page, int n, int rows)
{
    for (int c = 0; c < n; ++c) {
        const double x0 = kLeft + c * (kRight - kLeft + kGutter) / n;
        const double x1 = kLeft + (c + 1) * (kRight - kLeft + kGutter) / n - kGutter;
        page.block(regions_test::paragraph(x0, x1, kTop, rows));
    }
}

// The kind of the first region built from the page.
std::string first_kind(page_lines& page, const layout_profile& profile,
                       const std::function<void(TextRegion&)>& adjust = nullptr)
{
    const auto built = page.build({}, profile);
    if (built->regions.empty())
        return "no region";
    TextRegion& region = *built->regions.front();
    if (adjust)
        adjust(region);
    char kind[32];
    std::snprintf(kind, sizeof kind, "%g", TextPage::getRegionKind(region, profile));
    return kind;
}

struct region_case {
    const char* name;
    std::function<std::string(page_lines&, const layout_profile&)> run;
    std::string shared;
    std::string word_with_tables;
    std::string word_without_tables;
    friend void PrintTo(const region_case& c, std::ostream* os) { *os << c.name; }
};

const region_case kCases[] = {
    {"a row of two lines over the column of a paragraph",
     [](page_lines& page, const layout_profile& profile) {
         page.block(regions_test::paragraph(72, 300, 100, 4));
         page.block({{.x0 = 72, .x1 = 150, .base = 160}, {.x0 = 200, .x1 = 300, .base = 160}});
         return shape_of(*page.build({}, profile));
     },
     "1x6", "1x6", "1x4 2x2"},
    {"a row of three lines over the column of a paragraph",
     [](page_lines& page, const layout_profile& profile) {
         page.block(regions_test::paragraph(72, 300, 100, 2));
         page.block({{.x0 = 72, .x1 = 140, .base = 130},
                     {.x0 = 150, .x1 = 220, .base = 130},
                     {.x0 = 230, .x1 = 300, .base = 130}});
         return shape_of(*page.build({}, profile));
     },
     "1x2 3x3", "1x5", "1x2 3x3"},
    {"a line three times as large overlapping the paragraph's rows by 0.4",
     [](page_lines& page, const layout_profile& profile) {
         page.block(regions_test::paragraph(72, 300, 100, 2));
         page.block({{.x0 = 72, .x1 = 300, .base = 128.2, .size = 30}});
         return shape_of(*page.build({}, profile));
     },
     // Without tables the large line, which the row scan of the second
     // line reaches, is a second hit on the column and closes the region.
     "1x2 1x1", "1x3", "1x1 1x2"},
    {"a row of six narrow lines beside and below a paragraph",
     [](page_lines& page, const layout_profile& profile) {
         page.block(regions_test::paragraph(72, 150, 100, 2));
         std::vector<line_desc> row;
         for (int k = 0; k < 6; ++k)
             row.push_back({.x0 = 200.0 + 30 * k, .x1 = 220.0 + 30 * k, .base = 130, .chars = 3});
         page.block(row);
         return shape_of(*page.build({}, profile));
     },
     "7x8", "1x2 6x6", "1x2 6x6"},
    // Paragraphs of one column whose lines' left edges stack (mark 1):
    // the indented first line of the second paragraph belongs to no stack.
    {"an indented line of no stack in a column whose left edges stack",
     [](page_lines& page, const layout_profile& profile) {
         std::vector<line_desc> lines;
         for (int k = 0; k < 7; ++k)
             lines.push_back({.x0 = k == 3 ? 90.0 : 72.0, .x1 = 300, .base = 100.0 + 12 * k,
                              .groupMark = k == 3 ? 0 : 1});
         page.block(lines);
         return shape_of(*page.build({}, profile));
     },
     "1x3 1x4", "1x7", "1x7"},
    // Three columns of twelve lines; the middle one's seventh line is a
    // bullet and its text, two lines in one row, which closes the region
    // under it when tables are off. The word processor's layout joins the
    // bands of the same three columns again.
    {"three columns cut across by a bulleted line in the middle one",
     [](page_lines& page, const layout_profile& profile) {
         const double xs[3][2] = {{72, 212}, {236, 376}, {400, 540}};
         for (int c = 0; c < 3; ++c) {
             std::vector<line_desc> lines;
             for (int k = 0; k < 12; ++k) {
                 const double base = kTop + k * regions_test::kLineStep;
                 if (c == 1 && k == 6) {
                     lines.push_back({.x0 = xs[c][0], .x1 = xs[c][0] + 5, .base = base, .chars = 1});
                     lines.push_back({.x0 = xs[c][0] + 12, .x1 = xs[c][1], .base = base});
                 } else {
                     lines.push_back({.x0 = xs[c][0], .x1 = xs[c][1], .base = base, .chars = 40});
                 }
             }
             page.block(lines);
         }
         return shape_of(*page.build({}, profile));
     },
     "3x37", "3x37", "3x37"},
    // Bands whose columns stand in other places stay apart.
    {"two columns over three",
     [](page_lines& page, const layout_profile& profile) {
         page.block(regions_test::paragraph(72, 300, kTop, 8));
         page.block(regions_test::paragraph(312, 540, kTop, 8));
         const double below = kTop + 8 * regions_test::kLineStep;
         page.block(regions_test::paragraph(72, 212, below, 8));
         page.block(regions_test::paragraph(236, 376, below, 8));
         page.block(regions_test::paragraph(400, 540, below, 8));
         return shape_of(*page.build({}, profile));
     },
     "2x16 3x24", "2x16 3x24", "2x16 3x24"},
    // A row of short cells, two under each of three columns of running
    // text, closes their region when tables are off, and is no band of
    // theirs.
    {"a row of short cells under three columns of running text",
     [](page_lines& page, const layout_profile& profile) {
         const double xs[3][2] = {{72, 212}, {236, 376}, {400, 540}};
         const double below = kTop + 8 * regions_test::kLineStep;
         for (int c = 0; c < 3; ++c) {
             auto lines = regions_test::paragraph(xs[c][0], xs[c][1], kTop, 8);
             lines.push_back({.x0 = xs[c][0], .x1 = xs[c][0] + 30, .base = below, .chars = 5});
             lines.push_back({.x0 = xs[c][0] + 60, .x1 = xs[c][0] + 90, .base = below, .chars = 5});
             page.block(lines);
         }
         return shape_of(*page.build({}, profile));
     },
     "3x30", "3x30", "3x24 6x6"},
    {"three well-filled columns of ten rows",
     [](page_lines& page, const layout_profile& profile) {
         add_columns(page, 3, 10);
         return first_kind(page, profile);
     },
     "30.4", "0", "0"},
    {"four well-filled columns of six rows",
     [](page_lines& page, const layout_profile& profile) {
         add_columns(page, 4, 6);
         return first_kind(page, profile);
     },
     "24.4", "24.4", "0"},
    {"five well-filled columns of six rows",
     [](page_lines& page, const layout_profile& profile) {
         add_columns(page, 5, 6);
         return first_kind(page, profile);
     },
     "30.4", "30.4", "30"},
    {"two text columns of a region nested in one column",
     [](page_lines& page, const layout_profile& profile) {
         add_columns(page, 2, 6);
         return first_kind(page, profile, [](TextRegion& region) { region.parentColumns = 1; });
     },
     "0", "12", "12"},
    {"five misaligned columns",
     [](page_lines& page, const layout_profile& profile) {
         add_columns(page, 5, 6);
         return first_kind(page, profile, [](TextRegion& region) {
             for (auto& column : region.columns)
                 column->offsetLines = 3;
         });
     },
     "30.4", "0", "0"},
};

class RegionProfiles : public testing::TestWithParam<region_case> {};

TEST_P(RegionProfiles, SharedAndWordLayoutsSideBySide)
{
    const region_case& c = GetParam();
    {
        page_lines page;
        EXPECT_EQ(c.run(page, pdfr::shared_layout_profile()), c.shared) << "shared layout";
    }
    {
        page_lines page;
        EXPECT_EQ(c.run(page, pdfr::word_layout_profile(true)), c.word_with_tables) << "word layout with tables";
    }
    {
        page_lines page;
        EXPECT_EQ(c.run(page, pdfr::word_layout_profile(false)), c.word_without_tables)
            << "word layout without tables";
    }
}

INSTANTIATE_TEST_SUITE_P(Differences, RegionProfiles, testing::ValuesIn(kCases));

// Columns that overlap by more than 0.4: the shared layout keeps them
// apart (and aligned), the word processor's joins them, lines top to
// bottom.
TEST(RegionProfiles, OverlappingColumnsMergeInTheWordLayout)
{
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged" : "kept apart");
        page_lines page;
        TextRegion region(0);
        auto left = std::make_unique<TextColumn>(page.line({.x0 = 100, .x1 = 200, .base = 100}));
        left->addLine(page.line({.x0 = 100, .x1 = 200, .base = 140}));
        auto right = std::make_unique<TextColumn>(page.line({.x0 = 150, .x1 = 260, .base = 120}));
        right->addLine(page.line({.x0 = 150, .x1 = 260, .base = 160}));
        auto apart = std::make_unique<TextColumn>(page.line({.x0 = 400, .x1 = 500, .base = 100}));
        region.addColumn(std::move(apart));
        region.addColumn(std::move(right));
        region.addColumn(std::move(left));
        if (merge)
            region.sortAndMergeColumns(pdfr::word_layout_profile(true).columnMergeOverlap);
        else
            region.sortColumns();
        ASSERT_EQ(region.nColumns, merge ? 2 : 3);
        const TextColumn& first = *region.columns[0];
        if (!merge) {
            EXPECT_DOUBLE_EQ(first.xMax, 200);
            continue;
        }
        EXPECT_DOUBLE_EQ(first.xMin, 100);
        EXPECT_DOUBLE_EQ(first.xMax, 260);
        std::vector<double> bases;
        for (const auto* line : first.lines)
            bases.push_back(line->base);
        EXPECT_EQ(bases, (std::vector<double>{100, 120, 140, 160}));
        EXPECT_DOUBLE_EQ(region.columns[1]->xMin, 400);
    }
}

}  // namespace
