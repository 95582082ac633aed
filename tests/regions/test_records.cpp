// Column and region upkeep (row offsets, ruled cells, alignment, column
// order, nested regions, which column takes a line) and the kind of
// regions made by hand.
#include "regions_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pdfr::reg_item;
using pdfr::TextColumn;
using pdfr::TextLine;
using pdfr::TextPage;
using pdfr::TextRegion;
using regions_test::line_desc;
using regions_test::page_lines;

// Gives each instantiated case the `name` field of its parameter as its test name, so failures are
// reported by case rather than by index; the names must stay unique within a suite.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& param_info)
{
    return param_info.param.name;
}

// A region of `columns` columns, 200 points apart, of `rows` lines 12
// points apart.
std::unique_ptr<TextRegion> make_region(page_lines& page, int columns, int rows)
{
    // Each column's first line goes to the TextColumn constructor and the rest through addLine.
    // Columns start at x 72, 272, 472, … and are 150 wide, so neighbours leave a 50-point gap;
    // with rows 1 every column holds a single line at baseline 100.
    auto region = std::make_unique<TextRegion>(0);
    for (int c = 0; c < columns; ++c) {
        const double x0 = 72 + 200 * c;
        auto column = std::make_unique<TextColumn>(page.line({.x0 = x0, .x1 = x0 + 150, .base = 100}));
        for (int r = 1; r < rows; ++r)
            column->addLine(page.line({.x0 = x0, .x1 = x0 + 150, .base = 100 + 12.0 * r}));
        region->addColumn(std::move(column));
    }
    return region;
}

// ---- Row offsets -----------------------------------------------------------

struct offset_case {
    // Set on both lines before either joins the column, so one value tests both the constructor's
    // and addLine's counting.
    int rowOffset;
    int byNewColumn;  // offsetLines of a column made of such a line
    int byAddLine;    // offsetLines added when such a line is added
};

class RowOffsets : public testing::TestWithParam<offset_case> {};

TEST_P(RowOffsets, CountedInTheirRangeThenCleared)
{
    const auto& k = GetParam();
    page_lines page;
    TextLine* first = page.line({.x0 = 72, .x1 = 300, .base = 100});
    TextLine* second = page.line({.x0 = 72, .x1 = 300, .base = 112});
    first->rowOffset = k.rowOffset;
    second->rowOffset = k.rowOffset;

    // The test expects the constructor to count the first line into offsetLines by its range and
    // to reset its rowOffset to 0 in every case, counted or not.
    TextColumn column(first);
    EXPECT_EQ(column.offsetLines, k.byNewColumn);
    EXPECT_EQ(first->rowOffset, 0);
    column.addLine(second);
    EXPECT_EQ(column.offsetLines, k.byNewColumn + k.byAddLine);
    EXPECT_EQ(second->rowOffset, 0);
}

// Worked from the table: rowOffset 2 is not counted when it starts a column but is counted when
// added, ending at offsetLines 1. Values 3 and 99 are counted both times, ending at 2. Values 0, 1
// and 100 are never counted.
INSTANTIATE_TEST_SUITE_P(Ranges, RowOffsets,
                         testing::Values(offset_case{0, 0, 0}, offset_case{1, 0, 0}, offset_case{2, 0, 1},
                                         offset_case{3, 1, 1}, offset_case{99, 1, 1}, offset_case{100, 0, 0}));

// ---- Lines in ruled cells --------------------------------------------------

// Table 1: 2 rows x 3 columns over x 100..400, y 100..140; cell 4 is
// x 200..300, y 120..140.
struct cell_case {
    const char* name;
    // Going by the ruled_table call and the comment above, 10004 is cell 4 of table 1. In a 2 x 3
    // table, 0-based cell index row*3 + column gives 1*3 + 1 = 4 for x 200..300, y 120..140, so
    // 10006 lies past the six cells.
    int cellId;
    bool taken;
    friend void PrintTo(const cell_case& k, std::ostream* os) { *os << k.name; }
};

class LineInACell : public testing::TestWithParam<cell_case> {};

TEST_P(LineInACell, WidensToTheCellAndIsTaken)
{
    const auto& k = GetParam();
    const std::vector<reg_item> tables{regions_test::ruled_table(1, 2, 3, 100, 400, 100, 140)};
    page_lines page;
    // The first line's baseline 90 is outside the table's y range 100..140, so only the added line
    // can fall in a cell.
    TextColumn column(page.line({.x0 = 210, .x1 = 290, .base = 90}));
    // Baseline 135 and x 210..290 lie inside cell 4. Whether the line is taken then rests only on
    // whether its cellId names a real cell.
    TextLine* line = page.line({.x0 = 210, .x1 = 290, .base = 135, .cellId = k.cellId});
    column.addLine(line, &tables);

    // A taken line has its id rewritten through cell_id::taken. The column then spreads to the
    // cell's full extent, x 200..300 down to 140, instead of the line's own 210..290 and yMax.
    EXPECT_EQ(line->cellId, k.taken ? pdfr::cell_id::taken(k.cellId) : k.cellId);
    EXPECT_DOUBLE_EQ(column.xMin, k.taken ? 200 : 210);
    EXPECT_DOUBLE_EQ(column.xMax, k.taken ? 300 : 290);
    EXPECT_DOUBLE_EQ(column.yMax, k.taken ? 140 : line->yMax);
}

INSTANTIATE_TEST_SUITE_P(Ids, LineInACell,
                         testing::Values(cell_case{"cell_of_the_table", 10004, true},
                                         cell_case{"index_beyond_the_cells", 10006, false},
                                         cell_case{"table_that_does_not_exist", 20000, false},
                                         cell_case{"below_the_first_table", 9999, false}),
                         case_name<cell_case>);

// ---- Alignment -------------------------------------------------------------

struct alignment_case {
    const char* name;
    std::vector<double> xMins;
    std::vector<double> xMaxs;
    int left;
    int right;
    friend void PrintTo(const alignment_case& k, std::ostream* os) { *os << k.name; }
};

class Alignment : public testing::TestWithParam<alignment_case> {};

TEST_P(Alignment, OfThreeLinesOrMore)
{
    const auto& k = GetParam();
    page_lines page;
    TextColumn column(page.line({.x0 = k.xMins[0], .x1 = k.xMaxs[0], .base = 100}));
    for (std::size_t i = 1; i < k.xMins.size(); ++i)
        column.addLine(page.line({.x0 = k.xMins[i], .x1 = k.xMaxs[i], .base = 100 + 12.0 * i}));
    // Called once all lines are in; the flags are read only after this call.
    column.updateAlignment();
    EXPECT_EQ(column.leftAligned, k.left);
    EXPECT_EQ(column.rightAligned, k.right);
}

// left_within_a_tenth: starts of 100, 100.05 and 99.95 still count as left-aligned, while the ends
// 200, 250 and 300 do not align. right_only: a start of 100.2 is too far off, so only the shared
// end at 300 counts. Two identical lines set neither flag.
INSTANTIATE_TEST_SUITE_P(
    Edges, Alignment,
    testing::Values(alignment_case{"left_within_a_tenth", {100, 100.05, 99.95}, {200, 250, 300}, 1, 0},
                    alignment_case{"right_only", {100, 100.2, 100}, {300, 300, 300}, 0, 1},
                    alignment_case{"both", {100, 100, 100}, {300, 300, 300}, 1, 1},
                    alignment_case{"two_lines_are_too_few", {100, 100}, {300, 300}, 0, 0}),
    case_name<alignment_case>);

// ---- Column order ----------------------------------------------------------

struct order_case {
    const char* name;
    int rot;
    double a0, a1;  // near and far edge of a along the primary axis
    double b0, b1;
    int expected;
    friend void PrintTo(const order_case& k, std::ostream* os) { *os << k.name; }
};

class ColumnOrder : public testing::TestWithParam<order_case> {};

TEST_P(ColumnOrder, ByTheRotationsNearEdge)
{
    const auto& k = GetParam();
    // Default-constructed columns with x and y extents set to the same numbers. The same case list
    // therefore serves whichever axis a rotation reads.
    TextColumn a;
    TextColumn b;
    a.rot = b.rot = k.rot;
    a.xMin = a.yMin = k.a0;
    a.xMax = a.yMax = k.a1;
    b.xMin = b.yMin = k.b0;
    b.xMax = b.yMax = k.b1;
    EXPECT_EQ(pdfr::compare_columns_x(a, b), k.expected);
    // Swapping the arguments must negate the result, so the comparison is antisymmetric in every
    // case.
    EXPECT_EQ(pdfr::compare_columns_x(b, a), -k.expected);
}

// Rotation 0 orders by the smaller start: 100 before 150 gives -1. Starts 1.1 apart compare equal,
// but 1.2 apart do not. In rotations 2 and 3 the column with the larger far edge, 250 against 200,
// comes first.
INSTANTIATE_TEST_SUITE_P(
    Rotations, ColumnOrder,
    testing::Values(order_case{"left_first", 0, 100, 200, 150, 250, -1},
                    order_case{"starts_within_1_1_are_equal", 0, 100, 200, 101.1, 150, 0},
                    order_case{"starts_beyond_1_1_differ", 0, 100, 200, 101.2, 150, -1},
                    order_case{"top_first_in_rotation_1", 1, 100, 200, 150, 250, -1},
                    order_case{"right_first_in_rotation_2", 2, 150, 250, 100, 200, -1},
                    order_case{"bottom_first_in_rotation_3", 3, 150, 250, 100, 200, -1}),
    case_name<order_case>);

TEST(SortColumns, LeftToRightKeepingEqualStartsInTheirOrder)
{
    page_lines page;
    TextRegion region(0);
    // Inserted out of order. 100.5 precedes 100, and their starts are within the 1.1 tolerance
    // used by compare_columns_x.
    for (double x : {300.0, 100.5, 100.0, 50.0}) {
        auto column = std::make_unique<TextColumn>(page.line({.x0 = x, .x1 = x + 40, .base = 100}));
        for (int r = 1; r < 3; ++r)
            column->addLine(page.line({.x0 = x, .x1 = x + 40, .base = 100 + 12.0 * r}));
        region.addColumn(std::move(column));
    }
    // The expected order 50, 100.5, 100, 300 keeps 100.5 ahead of 100. The sort must therefore
    // leave equal-comparing columns in their insertion order.
    region.sortColumns();

    std::vector<double> starts;
    for (const auto& column : region.columns) {
        starts.push_back(column->xMin);
        // Each column's three lines share one start, and updateAlignment is never called here.
        EXPECT_EQ(column->leftAligned, 1);
    }
    EXPECT_EQ(starts, (std::vector<double>{50, 100.5, 100, 300}));
    EXPECT_DOUBLE_EQ(region.xMin, 50);
    // The rightmost column spans 300..340, so 340 is its x1 of x + 40.
    EXPECT_DOUBLE_EQ(region.xMax, 340);
    // Each column has one constructor line plus two from addLine.
    EXPECT_EQ(region.maxLines, 3);
}

// ---- Nested regions --------------------------------------------------------

// A column of one line at baseline 100 with a nested region whose
// columns (side by side) hold the given numbers of lines from baseline 112.
struct merge_case {
    const char* name;
    bool ruled;
    std::vector<int> nestedLines;
    bool fold;
    bool kept;
    friend void PrintTo(const merge_case& k, std::ostream* os) { *os << k.name; }
};

class MergeSubRegion : public testing::TestWithParam<merge_case> {};

TEST_P(MergeSubRegion, KeepsTablesFoldsTheRest)
{
    const auto& k = GetParam();
    page_lines page;
    TextColumn column(page.line({.x0 = 72, .x1 = 500, .base = 100}));
    auto nested = std::make_unique<TextRegion>(0);
    // A nonzero ruleWidth20 marks the nested region as ruled. Only then are its bounds set
    // explicitly, wider than the column's line at 72..500.
    nested->ruleWidth20 = k.ruled ? 10 : 0;
    if (k.ruled) {
        nested->xMin = 60;
        nested->xMax = 520;
        nested->yMin = 104;
        nested->yMax = 200;
    }
    int total = 0;
    for (std::size_t c = 0; c < k.nestedLines.size(); ++c) {
        // Inner columns start 100 apart (x 80, 180, …) and are 80 wide, so they sit side by side
        // without overlapping.
        const double x0 = 80 + 100.0 * static_cast<double>(c);
        auto inner = std::make_unique<TextColumn>(page.line({.x0 = x0, .x1 = x0 + 80, .base = 112}));
        for (int r = 1; r < k.nestedLines[c]; ++r)
            inner->addLine(page.line({.x0 = x0, .x1 = x0 + 80, .base = 112 + 12.0 * r}));
        nested->addColumn(std::move(inner));
        total += k.nestedLines[c];
    }
    column.nested = std::move(nested);
    // With fold false, the expected outcome depends on the nested region's shape. With fold true,
    // its lines are folded in even when the region is ruled.
    column.mergeSubRegion(k.fold);

    // Whichever way it goes, the nested pointer must be released.
    EXPECT_FALSE(column.nested);
    if (k.kept) {
        ASSERT_EQ(column.regions.size(), 1u);
        EXPECT_EQ(column.lines.size(), 1u);
        // When kept, the region moves to `regions`, the column keeps only its own line, and its
        // bounds grow to cover the region.
        EXPECT_LE(column.xMin, column.regions[0]->xMin);
        EXPECT_GE(column.yMax, column.regions[0]->yMax);
        return;
    }
    EXPECT_TRUE(column.regions.empty());
    // When folded, every nested line joins the column's own, ordered by baseline and then by xMin
    // within a baseline.
    ASSERT_EQ(column.lines.size(), static_cast<std::size_t>(total + 1));
    for (std::size_t i = 1; i < column.lines.size(); ++i) {
        const TextLine* a = column.lines[i - 1];
        const TextLine* b = column.lines[i];
        EXPECT_TRUE(a->base < b->base || (a->base == b->base && a->xMin < b->xMin)) << i;
    }
}

// {2, 1} is kept because one column has two lines. {1, 1} and a single column {3} are folded. A
// ruled {1, 1} is kept unless fold is set, as in the last case.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeSubRegion,
    testing::Values(merge_case{"ruled_is_kept", true, {1, 1}, false, true},
                    merge_case{"two_columns_one_of_two_lines_kept", false, {2, 1}, false, true},
                    merge_case{"two_columns_of_one_line_folded", false, {1, 1}, false, false},
                    merge_case{"one_column_folded", false, {3}, false, false},
                    merge_case{"fold_takes_even_a_ruled_table", true, {2, 2}, true, false}),
    case_name<merge_case>);

// ---- Which column takes a line ---------------------------------------------

// Region: one column of one line, x 100..300, baseline 100 (y 92.5..102.5),
// its group mark columnMark.
struct accept_case {
    const char* name;
    line_desc line;
    int columnMark;
    bool nested;
    bool accepts;
    friend void PrintTo(const accept_case& k, std::ostream* os) { *os << k.name; }
};

class AcceptsLine : public testing::TestWithParam<accept_case> {};

TEST_P(AcceptsLine, ByOverlapAndStack)
{
    const auto& k = GetParam();
    page_lines page;
    TextRegion region(0);
    // A single column whose only line spans x 100..300 at baseline 100.
    region.addColumn(std::make_unique<TextColumn>(page.line({.x0 = 100, .x1 = 300, .base = 100})));
    region.columns[0]->groupMark = k.columnMark;
    // An empty nested region, which the last case shows lifts the group-mark check.
    if (k.nested)
        region.columns[0]->nested = std::make_unique<TextRegion>(0);
    EXPECT_EQ(region.acceptsLine(*page.line(k.line), 0), k.accepts);
}

// A line overlapping 150 of the column's 200 points is taken at any baseline. An overlap of only
// 10 points is taken beside the line (base 100) or half a line down (base 105), but not a full
// line below. Beside a one-line region a 5-point gap is taken and a 20-point gap is not. With a
// group mark, a line must carry the same mark unless the column has a nested region.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptsLine,
    testing::Values(
        accept_case{"mostly_over_it", {.x0 = 150, .x1 = 350, .base = 112}, 0, false, true},
        accept_case{"barely_over_it_below", {.x0 = 290, .x1 = 500, .base = 112}, 0, false, false},
        accept_case{"barely_over_it_beside", {.x0 = 290, .x1 = 500, .base = 100}, 0, false, true},
        accept_case{"just_apart_beside_a_one_line_region", {.x0 = 305, .x1 = 500, .base = 100}, 0, false, true},
        accept_case{"farther_apart_beside", {.x0 = 320, .x1 = 500, .base = 100}, 0, false, false},
        accept_case{"loosely_over_it_half_a_line_down", {.x0 = 240, .x1 = 500, .base = 105}, 0, false, true},
        accept_case{"same_stack", {.x0 = 100, .x1 = 300, .base = 112, .groupMark = 1}, 1, false, true},
        accept_case{"other_stack", {.x0 = 100, .x1 = 300, .base = 112, .groupMark = 2}, 1, false, false},
        accept_case{"unmarked_under_a_stack", {.x0 = 100, .x1 = 300, .base = 112}, 1, false, false},
        accept_case{"other_stack_into_a_nested_region", {.x0 = 100, .x1 = 300, .base = 112, .groupMark = 2}, 1,
                    true, true}),
    case_name<accept_case>);

// ---- Region kind -----------------------------------------------------------

TEST(RegionKind, OffsetLinesAboveFifteenPercentMakeRunningText)
{
    // 20 lines: 3 offset lines are 15 % (not above), 4 are 20 %.
    page_lines page;
    for (int offsetLines : {3, 4}) {
        auto region = make_region(page, 1, 20);
        region->columns[0]->offsetLines = offsetLines;
        // With 20 lines, 3 offset lines are exactly 15 % and give kind 20. 4 lines are 20 % and
        // give 0.
        EXPECT_DOUBLE_EQ(TextPage::getRegionKind(*region), offsetLines == 3 ? 20 : 0) << offsetLines;
    }
}

TEST(RegionKind, TwoColumnsOfTextOnlyAtTheTopLevel)
{
    page_lines page;
    auto region = make_region(page, 2, 5);
    EXPECT_DOUBLE_EQ(TextPage::getRegionKind(*region), 0);
    region->parentColumns = 2;
    // The same two columns give 0 at the top level and 10 once parentColumns is 2.
    EXPECT_DOUBLE_EQ(TextPage::getRegionKind(*region), 10);
}

TEST(RegionKind, ALineOutOfOrderMakesAGrid)
{
    page_lines page;
    auto region = make_region(page, 2, 5);
    // Baseline 90 lies above the second column's first line at 100, so the added line is out of
    // baseline order.
    region->columns[1]->addLine(page.line({.x0 = 272, .x1 = 422, .base = 90}));
    EXPECT_DOUBLE_EQ(TextPage::getRegionKind(*region), 11);
}

TEST(RegionKind, RuledRegionsAreStrongGrids)
{
    page_lines page;
    auto region = make_region(page, 2, 5);
    // The same region as the two-column case, with ruleWidth20 6 as in the ruled prose case.
    region->ruleWidth20 = 6;
    EXPECT_DOUBLE_EQ(TextPage::getRegionKind(*region), 10.4);
}

TEST(RegionKind, AColumnWithoutLinesIsNarrow)
{
    page_lines page;
    auto region = make_region(page, 1, 5);
    // A default-constructed column with no lines sits beside a column of five.
    region->addColumn(std::make_unique<TextColumn>());
    EXPECT_DOUBLE_EQ(TextPage::getRegionKind(*region), 5);
}

}  // namespace

// ---- Prose columns against tables ------------------------------------------

// Three columns 200 points apart, 12 lines each at 12 points, in the
// shared layout (well-filled text there: two columns at most): how each
// column's lines are set.
struct prose_case {
    const char* name;
    int chars;             // characters of a full line
    double width;          // points a full line spans
    int paragraphLines;    // a paragraph's last line is half as long; 0: none
    double columnShift;    // points each column's baselines lie below the previous column's
    bool ruled;
    bool grid;             // written as a grid
    friend void PrintTo(const prose_case& k, std::ostream* os) { *os << k.name; }
};

class ProseColumns : public testing::TestWithParam<prose_case> {};

TEST_P(ProseColumns, RunningTextIsNotAGrid)
{
    const auto& k = GetParam();
    constexpr int kColumns = 3;
    constexpr int kRows = 12;
    page_lines page;
    auto region = std::make_unique<TextRegion>(0);
    for (int c = 0; c < kColumns; ++c) {
        const double x0 = 72 + 200 * c;
        std::unique_ptr<TextColumn> column;
        for (int r = 0; r < kRows; ++r) {
            // With paragraphLines 5 the half-length lines are rows 4 and 9. With 2 every odd row
            // is one, and with 0 none is.
            const bool last = k.paragraphLines > 0 && r % k.paragraphLines == k.paragraphLines - 1;
            const line_desc desc{.x0 = x0,
                                 .x1 = x0 + (last ? k.width / 2 : k.width),
                                 .base = 100 + k.columnShift * c + 12.0 * r,
                                 .chars = last ? k.chars / 2 : k.chars};
            // The first row builds the column; later rows are added to it.
            if (column == nullptr)
                column = std::make_unique<TextColumn>(page.line(desc));
            else
                column->addLine(page.line(desc));
        }
        region->addColumn(std::move(column));
    }
    if (k.ruled)
        region->ruleWidth20 = 6;
    const double kind = TextPage::getRegionKind(*region);
    // Any positive kind counts as a grid, whatever its value.
    EXPECT_EQ(kind > 0, k.grid) << kind;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProseColumns,
    testing::Values(
        // Justified lines, paragraphs breaking independently of the rows.
        prose_case{"prose_on_independent_baselines", 60, 150, 5, 4, false, false},
        prose_case{"prose_without_paragraph_breaks", 60, 150, 0, 3, false, false},
        // Long cells on shared rows: a table of text.
        prose_case{"prose_on_shared_baselines", 60, 150, 5, 0, false, true},
        prose_case{"ruled_prose", 60, 150, 5, 4, true, true},
        // Short cells, whatever their baselines.
        prose_case{"short_cells_on_shared_baselines", 8, 40, 0, 0, false, true},
        prose_case{"short_cells_on_independent_baselines", 8, 40, 0, 4, false, true},
        // Long lines with many short ones: a paragraph every two lines.
        prose_case{"mostly_short_lines", 60, 150, 2, 4, false, true}),
    case_name<prose_case>);
