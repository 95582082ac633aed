// Region building from hand-made pages: paragraphs, columns, ruled tables
// nested or on their own, rotated text, and the region kinds they give.
#include "regions_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pdfr::PageRegionsBuilding;
using pdfr::reg_item;
using pdfr::TextColumn;
using pdfr::TextLine;
using pdfr::TextPage;
using pdfr::TextRegion;
using regions_test::line_desc;
using regions_test::page_lines;

constexpr double kLeft = 72;     // page text area, points
constexpr double kRight = 540;
constexpr double kTop = 100;     // first baseline
constexpr double kGutter = 24;   // points between columns

// Column c of n across the text area.
double column_x0(int c, int n)
{
    // For two columns the step is (540 - 72 + 24) / 2 = 246, so column 0 starts at 72 and column 1
    // at 318. Column 1 of 1 would start at 72 + 492 = 564.
    return kLeft + c * (kRight - kLeft + kGutter) / n;
}
double column_x1(int c, int n)
{
    // Subtracting the gutter from the next column's start makes the last column end exactly at
    // kRight. For n = 2, column 0 ends at 318 - 24 = 294 and column 1 at 564 - 24 = 540.
    return column_x0(c + 1, n) - kGutter;
}

// n columns of `rows` lines, one line per column in every row; the last
// column's lines have lastChars characters (10 points wide).
void add_columns(page_lines& page, int n, int rows, int lastChars = 40)
{
    for (int c = 0; c < n; ++c) {
        const bool last = c == n - 1;
        // The width is cut only when the last column has fewer than 5 characters per line, as in
        // the narrow-column case with 1. Columns of 40 characters keep the full column width.
        const double x1 = last && lastChars < 5 ? column_x0(c, n) + 10 : column_x1(c, n);
        // Each column is its own block starting at kTop, so row r of every column shares one
        // baseline.
        page.block(regions_test::paragraph(column_x0(c, n), x1, kTop, rows, last ? lastChars : 40));
    }
}

// Test names from the cases' names.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& param_info)
{
    // The case's name becomes the test-name suffix, so it must hold only letters, digits and
    // underscores, as every name below does.
    return param_info.param.name;
}

bool holds(const TextColumn& column, const TextLine* line)
{
    // Lines are matched by pointer identity, so a test must pass the same TextLine object that the
    // page created.
    return std::find(column.lines.begin(), column.lines.end(), line) != column.lines.end();
}

TEST(RegionBuilding, OneParagraphIsOneRegionOfOneColumn)
{
    page_lines page;
    page.block(regions_test::paragraph(kLeft, kRight, kTop, 6));
    const auto built = page.build();

    ASSERT_EQ(built->regions.size(), 1u);
    const TextRegion& region = *built->regions[0];
    // The first region built on a page without rotated text gets id 0.
    EXPECT_EQ(region.id, 0);
    ASSERT_EQ(region.nColumns, 1);
    EXPECT_EQ(region.columns[0]->lines.size(), 6u);
    EXPECT_EQ(region.maxLines, 6);
    EXPECT_EQ(region.columns[0]->leftAligned, 1);
    // A single full-width column of six lines gives kind 6, unlike the multi-column cases below.
    EXPECT_DOUBLE_EQ(TextPage::getRegionKind(region), 6);
}

TEST(RegionBuilding, NoLinesNoRegions)
{
    page_lines page;
    // A page with no lines yields an empty region list, not a region without columns.
    EXPECT_TRUE(page.build()->regions.empty());
}

struct layout_case {
    const char* name;
    int columns;
    int rows;
    int lastChars;  // characters per line of the last column
    // The expected value of TextPage::getRegionKind for the one region built.
    double kind;
    // PrintTo makes failure messages show the case's name instead of the raw struct bytes.
    friend void PrintTo(const layout_case& k, std::ostream* os) { *os << k.name; }
};

class ColumnLayouts : public testing::TestWithParam<layout_case> {};

TEST_P(ColumnLayouts, OneRegionOfTheColumnsAndItsKind)
{
    const auto& k = GetParam();
    page_lines page;
    add_columns(page, k.columns, k.rows, k.lastChars);
    const auto built = page.build();

    ASSERT_EQ(built->regions.size(), 1u);
    const TextRegion& region = *built->regions[0];
    ASSERT_EQ(region.nColumns, k.columns);
    // Every column must receive all of its rows, so no line is split off into another region.
    for (const auto& column : region.columns)
        EXPECT_EQ(column->lines.size(), static_cast<std::size_t>(k.rows));
    // Columns are ordered left to right and do not touch: each one's xMax lies below the next
    // one's xMin.
    for (int c = 1; c < region.nColumns; ++c)
        EXPECT_LT(region.columns[c - 1]->xMax, region.columns[c]->xMin);
    EXPECT_DOUBLE_EQ(TextPage::getRegionKind(region), k.kind);
}

// Only the row count separates the first two cases: five rows give kind 0 and four give 8. Three
// columns of ten rows and five columns of six both give 30.4.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ColumnLayouts,
    testing::Values(layout_case{"two_columns_of_five_rows_are_text", 2, 5, 40, 0},
                    layout_case{"two_columns_of_four_rows_are_a_grid", 2, 4, 40, 8},
                    layout_case{"a_narrow_column_makes_a_grid", 2, 6, 1, 12},
                    layout_case{"three_columns_of_ten_rows_are_a_strong_grid", 3, 10, 40, 30.4},
                    layout_case{"five_columns_of_six_rows", 5, 6, 40, 30.4}),
    case_name<layout_case>);

TEST(RegionBuilding, ALineAcrossTwoColumnsStartsTheNextRegion)
{
    page_lines page;
    add_columns(page, 2, 5);
    // This full-width line sits one step below the fifth row and spans both columns. It starts
    // region 1, which has one column.
    page.block({{.x0 = kLeft, .x1 = kRight, .base = kTop + 5 * regions_test::kLineStep}});
    const auto built = page.build();

    ASSERT_EQ(built->regions.size(), 2u);
    EXPECT_EQ(built->regions[0]->id, 0);
    EXPECT_EQ(built->regions[0]->nColumns, 2);
    EXPECT_EQ(built->regions[1]->id, 1);
    EXPECT_EQ(built->regions[1]->nColumns, 1);
}

TEST(RegionBuilding, AWideGapStartsTheNextRegion)
{
    page_lines page;
    page.block(regions_test::paragraph(kLeft, kRight, kTop, 3));
    // The second paragraph's first baseline is 200 points below the first one's.
    page.block(regions_test::paragraph(kLeft, kRight, kTop + 200, 3));
    const auto built = page.build();

    ASSERT_EQ(built->regions.size(), 2u);
    EXPECT_EQ(built->regions[0]->columns[0]->lines.size(), 3u);
    EXPECT_EQ(built->regions[1]->columns[0]->lines.size(), 3u);
}

// Rows of two lines under a one-column region: the rows start a region
// nested in that column, kept when it holds more than one row.
struct nested_case {
    const char* name;
    int rows;
    // The number of nested regions expected in the heading's column.
    std::size_t keptRegions;
    // The number of lines left directly in that column. With one row these are the heading plus
    // the two folded-back row lines, 3 in all; with three rows only the heading remains.
    std::size_t columnLines;
    friend void PrintTo(const nested_case& k, std::ostream* os) { *os << k.name; }
};

class RowsUnderAHeading : public testing::TestWithParam<nested_case> {};

TEST_P(RowsUnderAHeading, NestInItsColumn)
{
    const auto& k = GetParam();
    page_lines page;
    // One line step above the rows, spanning the full text area, so the two-column rows fall under
    // a one-column region.
    page.block({{.x0 = kLeft, .x1 = kRight, .base = kTop - regions_test::kLineStep}});
    add_columns(page, 2, k.rows);
    const auto built = page.build();

    ASSERT_EQ(built->regions.size(), 1u);
    const TextRegion& region = *built->regions[0];
    ASSERT_EQ(region.nColumns, 1);
    const TextColumn& column = *region.columns[0];
    // The outer column itself is not flagged as nested, even when it holds a nested region.
    EXPECT_FALSE(column.nested);
    ASSERT_EQ(column.regions.size(), k.keptRegions);
    EXPECT_EQ(column.lines.size(), k.columnLines);
    if (k.keptRegions == 1) {
        const TextRegion& nested = *column.regions[0];
        EXPECT_EQ(nested.id, 0);
        // parentColumns records the column count of the enclosing region, here 1.
        EXPECT_EQ(nested.parentColumns, 1);
        EXPECT_EQ(nested.nColumns, 2);
        EXPECT_DOUBLE_EQ(TextPage::getRegionKind(region), 0);  // keeps a nested region
    } else {
        // Folded back: baseline order, then left to right.
        for (std::size_t i = 1; i < column.lines.size(); ++i) {
            const TextLine* a = column.lines[i - 1];
            const TextLine* b = column.lines[i];
            // Ties on the baseline are broken by the lines' left edges.
            EXPECT_TRUE(a->base < b->base || (a->base == b->base && a->xMin < b->xMin));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RowsUnderAHeading,
                         testing::Values(nested_case{"one_row_is_folded_back", 1, 0, 3},
                                         nested_case{"three_rows_are_kept", 3, 1, 1}),
                         case_name<nested_case>);

// A grid of four unruled columns and six rows, then one more row: a row
// of fewer than half as many lines as columns is another grid. Lines are
// indented by the row number so no edge lines up with a column's.
struct row_case {
    const char* name;
    std::vector<int> lastRowColumns;
    std::size_t regions;
    friend void PrintTo(const row_case& k, std::ostream* os) { *os << k.name; }
};

class RowAfterAGrid : public testing::TestWithParam<row_case> {};

TEST_P(RowAfterAGrid, StaysOrStartsARegion)
{
    const auto& k = GetParam();
    constexpr int kColumns = 4;
    constexpr int kRows = 6;
    page_lines page;
    for (int c = 0; c < kColumns; ++c) {
        std::vector<line_desc> column;
        for (int r = 0; r < kRows; ++r)
            column.push_back({.x0 = column_x0(c, kColumns) + 2 + r,
                              .x1 = column_x1(c, kColumns) - r,
                              .base = kTop + r * regions_test::kLineStep});
        page.block(column);
    }
    // Each extra cell is inset 10 points inside its column and sits one line step below the sixth
    // row.
    for (int c : k.lastRowColumns)
        page.block({{.x0 = column_x0(c, kColumns) + 10,
                     .x1 = column_x1(c, kColumns) - 10,
                     .base = kTop + kRows * regions_test::kLineStep}});
    const auto built = page.build();

    // With four columns half is 2, so a row of one cell (1 < 2) becomes a second region, while
    // rows of three or four cells join the grid.
    ASSERT_EQ(built->regions.size(), k.regions);
    // Only the first region is checked. The split-off row's region is not inspected.
    EXPECT_EQ(built->regions[0]->nColumns, kColumns);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowAfterAGrid,
    testing::Values(row_case{"three_of_four_cells_stay", {0, 1, 3}, 1}, row_case{"one_of_four_cells_splits", {1}, 2},
                    row_case{"full_row_stays", {0, 1, 2, 3}, 1}),
    case_name<row_case>);

TEST(RegionBuilding, TinyOneCharacterLinesAreLeftOut)
{
    page_lines page;
    page.block(regions_test::paragraph(kLeft, kRight, kTop, 3));
    // Both lines hold one character; only the widths differ, 0.2 points here against 5 below. Only
    // the 0.2-point line is dropped.
    TextLine* tiny = page.line({.x0 = 300, .x1 = 300.2, .base = kTop + 3 * regions_test::kLineStep, .chars = 1});
    TextLine* narrow = page.line({.x0 = 300, .x1 = 305, .base = kTop + 4 * regions_test::kLineStep, .chars = 1});
    const auto built = page.build();

    ASSERT_EQ(built->regions.size(), 1u);
    const TextColumn& column = *built->regions[0]->columns[0];
    EXPECT_FALSE(holds(column, tiny));
    EXPECT_TRUE(holds(column, narrow));
}

TEST(RegionBuilding, RotatedTextIsTheFirstRegion)
{
    page_lines page;
    page.block(regions_test::paragraph(kLeft, kRight, kTop, 3));
    // The two blocks given a second argument, 1 and 3, form the rotated region, one column per
    // block: two lines, then one.
    page.block({{.x0 = 20, .x1 = 30, .base = 25}, {.x0 = 32, .x1 = 42, .base = 37}}, 1);
    page.block({{.x0 = 580, .x1 = 590, .base = 585}}, 3);
    const auto built = page.build();

    ASSERT_EQ(built->regions.size(), 2u);
    const TextRegion& rotated = *built->regions[0];
    // The rotated region comes first in the list, and the paragraph's region still gets id 0.
    EXPECT_EQ(rotated.id, TextRegion::kRotatedRegionId);
    ASSERT_EQ(rotated.nColumns, 2);
    EXPECT_EQ(rotated.columns[0]->lines.size(), 2u);
    EXPECT_EQ(rotated.columns[1]->lines.size(), 1u);
    EXPECT_EQ(built->regions[1]->id, 0);
    // nLines is 3, the paragraph's three lines; the three lines of the rotated blocks are not
    // included in this count.
    EXPECT_EQ(built->nLines, 3);
}

// ---- Ruled tables ----------------------------------------------------------

// A table of 3 rows x 4 columns inside the left column of a two-column
// page: the left column has a paragraph above it and one below.
TEST(RuledTables, ATableInsideAColumnIsNestedThere)
{
    constexpr int kRows = 3;
    constexpr int kColumns = 4;
    // Table 1 spans x 80 to 280 and y 170 to 230 with rules 0.5 wide. That keeps it within the
    // left column (72 to 290) and between its two paragraphs.
    const reg_item table = regions_test::ruled_table(1, kRows, kColumns, 80, 280, 170, 230, 0.5);
    page_lines page;
    page.block(regions_test::paragraph(kLeft, 290, kTop, 6));
    page.block(regions_test::cell_lines(table, kRows, kColumns));
    // The lower paragraph starts at 245, below the table's bottom at 230.
    page.block(regions_test::paragraph(kLeft, 290, 245, 4));
    page.block(regions_test::paragraph(320, kRight, kTop, 16));
    const auto built = page.build({table});

    ASSERT_EQ(built->regions.size(), 1u);
    const TextRegion& region = *built->regions[0];
    ASSERT_EQ(region.nColumns, 2);
    const TextColumn& left = *region.columns[0];
    // Only the two paragraphs' 6 + 4 lines are direct lines of the column; the 12 cell lines
    // belong to the nested region.
    EXPECT_EQ(left.lines.size(), 10u);
    EXPECT_EQ(region.columns[1]->lines.size(), 16u);
    EXPECT_TRUE(region.columns[1]->regions.empty());

    ASSERT_EQ(left.regions.size(), 1u);
    const TextRegion& nested = *left.regions[0];
    EXPECT_EQ(nested.id, 0);
    // Twenty times the 0.5 rule width gives 10.
    EXPECT_EQ(nested.ruleWidth20, 10);
    // The nested region records the two columns of the region enclosing it.
    EXPECT_EQ(nested.parentColumns, 2);
    ASSERT_EQ(nested.nColumns, kColumns);
    for (int c = 0; c < kColumns; ++c) {
        const TextColumn& column = *nested.columns[c];
        EXPECT_EQ(column.lines.size(), static_cast<std::size_t>(kRows));
        // Each nested column takes its x range from the matching cell in the table's first row.
        EXPECT_DOUBLE_EQ(column.xMin, table.cells[c].x_min);
        EXPECT_DOUBLE_EQ(column.xMax, table.cells[c].x_max);
        for (const TextLine* line : column.lines)
            EXPECT_EQ(pdfr::cell_id::index_of(-line->cellId) % kColumns, c);
    }
    // The left column's vertical extent is stretched to cover the whole table.
    EXPECT_LE(left.yMin, table.y_min);
    EXPECT_GE(left.yMax, table.y_max);

    EXPECT_DOUBLE_EQ(TextPage::getRegionKind(region), 0);
    // The enclosing region has kind 0, while the table region nested in it has kind 12.4.
    EXPECT_DOUBLE_EQ(TextPage::getRegionKind(nested), 12.4);
}

TEST(RuledTables, ATableBetweenParagraphsIsARegionOfItsOwn)
{
    // A 2 by 3 table with rules 0.3 wide, so the region built from it should report 0.3 × 20 = 6.
    const reg_item table = regions_test::ruled_table(1, 2, 3, 100, 400, 200, 240, 0.3);
    page_lines page;
    page.block(regions_test::paragraph(kLeft, 300, kTop, 3));
    page.block(regions_test::cell_lines(table, 2, 3));
    page.block(regions_test::paragraph(kLeft, 300, 300, 3));
    const auto built = page.build({table});

    ASSERT_EQ(built->regions.size(), 3u);
    EXPECT_EQ(built->regions[0]->id, 0);
    EXPECT_EQ(built->regions[0]->ruleWidth20, 0);
    EXPECT_EQ(built->regions[1]->id, 1);
    EXPECT_EQ(built->regions[1]->ruleWidth20, 6);
    // parentColumns 0 marks a table region that stands on its own rather than inside a column.
    EXPECT_EQ(built->regions[1]->parentColumns, 0);
    EXPECT_EQ(built->regions[2]->id, 2);
}

// A page that starts with a table of 2 rows x 3 columns: the line of cell
// index i goes to column i modulo 3.
struct cell_case {
    int cellId;
    int column;
};

class CellToColumn : public testing::TestWithParam<cell_case> {};

TEST_P(CellToColumn, IndexModuloColumns)
{
    const auto& k = GetParam();
    // No rule width is passed here, and the table starts at y 100, the top of the page's text.
    const reg_item table = regions_test::ruled_table(1, 2, 3, 100, 400, 100, 140);
    page_lines page;
    const pdfr::TextBlock* blk = page.block(regions_test::cell_lines(table, 2, 3));
    const auto built = page.build({table});

    ASSERT_EQ(built->regions.size(), 1u);
    const TextRegion& region = *built->regions[0];
    EXPECT_EQ(region.id, 0);
    ASSERT_EQ(region.nColumns, 3);
    // The block's lines form a list linked through next, which is searched for the line of the
    // wanted cell.
    const TextLine* line = blk->lines;
    // A line assigned to a cell carries cell_id::taken of its original identifier.
    while (line != nullptr && line->cellId != pdfr::cell_id::taken(k.cellId))
        line = line->next;
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(holds(*region.columns[k.column], line));
}

// 10003 is the first cell of the second row (index 3, and 3 mod 3 = 0); 10005 is its last (5 mod 3
// = 2).
INSTANTIATE_TEST_SUITE_P(Cells, CellToColumn,
                         testing::Values(cell_case{10000, 0}, cell_case{10002, 2}, cell_case{10003, 0},
                                         cell_case{10005, 2}));

// Cell identifiers that name no cell of the page's tables leave the line
// an ordinary one.
struct stray_case {
    const char* name;
    int cellId;
    bool withTable;
    friend void PrintTo(const stray_case& k, std::ostream* os) { *os << k.name; }
};

class StrayCellIds : public testing::TestWithParam<stray_case> {};

TEST_P(StrayCellIds, LineStaysOrdinary)
{
    const auto& k = GetParam();
    // This table lies at y 300 to 340, away from the line at kTop, and has no lines of its own.
    const reg_item table = regions_test::ruled_table(1, 2, 3, 100, 400, 300, 340);
    page_lines page;
    TextLine* line = page.line({.x0 = 100, .x1 = 200, .base = kTop, .cellId = k.cellId});
    const auto built = page.build(k.withTable ? std::vector<reg_item>{table} : std::vector<reg_item>{});

    ASSERT_EQ(built->regions.size(), 1u);
    EXPECT_EQ(built->regions[0]->ruleWidth20, 0);
    // The identifier stays unchanged, not replaced by its taken form.
    EXPECT_EQ(line->cellId, k.cellId);
    EXPECT_TRUE(holds(*built->regions[0]->columns[0], line));
}

// 10006 is one past the six cells of table 1; 20001 names a table not passed to build; the last
// case passes no tables.
INSTANTIATE_TEST_SUITE_P(Ids, StrayCellIds,
                         testing::Values(stray_case{"cell_beyond_the_table", 10006, true},
                                         stray_case{"table_that_does_not_exist", 20001, true},
                                         stray_case{"no_tables_at_all", 10000, false}),
                         case_name<stray_case>);

}  // namespace
