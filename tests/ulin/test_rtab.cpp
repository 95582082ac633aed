// Ruled tables: grids of candidate rules cut into cells.
#include "pdf_ulin.h"
#include "ulin_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using pdfr::kPixelToPoint;
using pdfr::pdf_uline_processor;
using pdfr::reg_cell;
using pdfr::uline_build;
using namespace ulin_test;

// Adds a rule of zero height at y from x0 to x1, in pixels. Tables report their sides in points,
// while left-over candidates keep the pixel values they were drawn with.
void horizontal(pdf_uline_processor& lines, double y, double x0, double x1, const paint& p = {})
{
    add_rule(lines, x0, x1, y, y, p);
}

// Adds a rule of zero width at x from y0 to y1, in pixels.
void upright(pdf_uline_processor& lines, double x, double y0, double y1, const paint& p = {})
{
    add_rule(lines, x, x, y0, y1, p);
}

// Rows at 100, 150, 200 from x 100 to 400; columns at 100, 250, 400 from y
// 100 to 200 (pixels): two rows of two cells.
void grid(pdf_uline_processor& lines, double dy = 0)
{
    // dy moves the whole grid down, so a second grid drawn with dy 200 runs from 300 to 400 and
    // does not touch the first.
    for (double y : {100.0, 150.0, 200.0})
        horizontal(lines, y + dy, 100, 400);
    for (double x : {100.0, 250.0, 400.0})
        upright(lines, x, 100 + dy, 200 + dy);
}

// The middle of a cell, as a word's box 4 points smaller on every side.
int id_of_word_in(const pdf_uline_processor& lines, const reg_cell& cell)
{
    // Cell sides are in points, so the box is shrunk in points. The result is the cell's
    // identifier, or 0 when the box lies in no cell.
    return lines.process_is_inCell(cell.x_min + 4, cell.x_max - 4, cell.y_min + 4, cell.y_max - 4);
}

reg_cell cell_px(double x0, double x1, double y0, double y1)
{
    // Converts a cell given in pixels, in the order x_min, x_max, y_min, y_max, to the points that
    // tables report.
    return {x0 * kPixelToPoint, x1 * kPixelToPoint, y0 * kPixelToPoint, y1 * kPixelToPoint};
}

class RuledTable : public testing::Test {
protected:
    // The minimum table top is static and outlives each processor, so this fixture clears it
    // before each of its tests.
    void SetUp() override { pdf_uline_processor::clear_min_table_top(); }
};

TEST_F(RuledTable, GridOfThreeByThreeRulesGivesFourCells)
{
    pdf_uline_processor lines(true);
    grid(lines);
    // Tables are built only after every rule has been added.
    lines.tableBuilding();

    ASSERT_EQ(lines.reg_items().size(), 1u);
    const auto& table = lines.reg_items()[0];
    EXPECT_EQ(table.number, 1);
    EXPECT_EQ(table.row_edges, 3);
    EXPECT_EQ(table.column_edges, 3);
    EXPECT_DOUBLE_EQ(table.x_min, 100 * kPixelToPoint);
    EXPECT_DOUBLE_EQ(table.x_max, 400 * kPixelToPoint);
    EXPECT_DOUBLE_EQ(table.y_min, 100 * kPixelToPoint);
    EXPECT_DOUBLE_EQ(table.y_max, 200 * kPixelToPoint);
    // Rules of zero thickness drawn with the default paint are expected to give a border width of
    // 0.3.
    EXPECT_DOUBLE_EQ(table.border_width, 0.3);
    // Cells are listed row by row from the smallest y, and left to right within a row.
    const std::vector<reg_cell> expected{cell_px(100, 250, 100, 150), cell_px(250, 400, 100, 150),
                                         cell_px(100, 250, 150, 200), cell_px(250, 400, 150, 200)};
    ASSERT_EQ(table.cells.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(table.cells[i].x_min, expected[i].x_min) << i;
        EXPECT_DOUBLE_EQ(table.cells[i].x_max, expected[i].x_max) << i;
        EXPECT_DOUBLE_EQ(table.cells[i].y_min, expected[i].y_min) << i;
        EXPECT_DOUBLE_EQ(table.cells[i].y_max, expected[i].y_max) << i;
        // The middle of each cell must map to the identifier made from table number 1 and that
        // cell's index.
        EXPECT_EQ(id_of_word_in(lines, expected[i]), pdfr::cell_id::make(1, static_cast<int>(i)));
    }
    // Table borders are neither underlines nor repainted.
    EXPECT_TRUE(lines.candidates().empty());
    EXPECT_EQ(lines.pending_count(), 0u);
    // The top is kept in points and rounded down, so 100 px becomes floor(100 * kPixelToPoint).
    ASSERT_TRUE(pdf_uline_processor::min_table_top_set());
    EXPECT_EQ(pdf_uline_processor::min_table_top(), std::floor(100 * kPixelToPoint));
}

// The order in which the page drew its rules does not matter.
class RuleOrder : public testing::TestWithParam<std::vector<int>> {};

// Each parameter is a permutation of indices into the rules below and sets the order in which they
// are drawn.
TEST_P(RuleOrder, GivesTheSameCells)
{
    struct rule {
        double x0, x1, y0, y1;
    };
    const std::vector<rule> rules{{100, 400, 100, 100}, {100, 400, 150, 150}, {100, 400, 200, 200},
                                  {100, 100, 100, 200}, {250, 250, 100, 200}, {400, 400, 100, 200},
                                  {30, 60, 300, 300}};  // a free rule
    pdf_uline_processor lines(true);
    for (int i : GetParam())
        add_rule(lines, rules[i].x0, rules[i].x1, rules[i].y0, rules[i].y1);
    lines.tableBuilding();

    ASSERT_EQ(lines.reg_items().size(), 2u);  // the free rule starts a table of its own
    // The free rule's item may come first or second, so the table is found by its number 1.
    const auto& table = lines.reg_items()[0].number == 1 ? lines.reg_items()[0] : lines.reg_items()[1];
    ASSERT_EQ(table.cells.size(), 4u);
    // cells[1] starting at the middle column and cells[2] at the middle row show that the
    // row-by-row order holds for any drawing order.
    EXPECT_DOUBLE_EQ(table.cells[1].x_min, 250 * kPixelToPoint);
    EXPECT_DOUBLE_EQ(table.cells[2].y_min, 150 * kPixelToPoint);
    ASSERT_EQ(lines.candidates().size(), 1u);
    // The free rule stays a candidate with its pixel x of 30.
    EXPECT_EQ(lines.candidates()[0].x_min, 30);
}

INSTANTIATE_TEST_SUITE_P(Orders, RuleOrder,
                         testing::Values(std::vector<int>{0, 1, 2, 3, 4, 5, 6}, std::vector<int>{6, 5, 4, 3, 2, 1, 0},
                                         std::vector<int>{3, 2, 6, 0, 5, 1, 4}));

// Four rules that only frame a box give an item numbered 0 with two edges each way and no cells.
// Its rules stay candidates and pending in group 0, and no table top is recorded.
TEST_F(RuledTable, PlainBoxHasNoCells)
{
    pdf_uline_processor lines(true);
    horizontal(lines, 100, 100, 400);
    horizontal(lines, 200, 100, 400);
    upright(lines, 100, 100, 200);
    upright(lines, 400, 100, 200);
    lines.tableBuilding();

    ASSERT_EQ(lines.reg_items().size(), 1u);
    const auto& table = lines.reg_items()[0];
    EXPECT_EQ(table.number, 0);
    EXPECT_EQ(table.row_edges, 2);
    EXPECT_EQ(table.column_edges, 2);
    EXPECT_TRUE(table.cells.empty());
    EXPECT_EQ(lines.candidates().size(), 4u);
    EXPECT_EQ(lines.pending_count(), 4u);
    for (const auto& rule : lines.candidates())
        EXPECT_EQ(rule.group, 0);
    // With no cells, any word box gives 0.
    EXPECT_EQ(lines.process_is_inCell(60, 100, 60, 80), 0);
    EXPECT_FALSE(pdf_uline_processor::min_table_top_set());
}

// A variation of the grid, the number of cells it gives and the number of
// rules left over as candidates.
struct grid_case {
    const char* name;
    std::function<void(pdf_uline_processor&)> draw;
    std::size_t cells;
    // Checked against both candidates() and pending_count().
    std::size_t left_over;
    friend void PrintTo(const grid_case& c, std::ostream* os) { *os << c.name; }
};

class GridVariation : public testing::TestWithParam<grid_case> {};

TEST_P(GridVariation, DecidesTheEdges)
{
    pdf_uline_processor lines(true);
    GetParam().draw(lines);
    lines.tableBuilding();
    ASSERT_FALSE(lines.reg_items().empty());
    EXPECT_EQ(lines.reg_items()[0].cells.size(), GetParam().cells);
    EXPECT_EQ(lines.candidates().size(), GetParam().left_over);
    EXPECT_EQ(lines.pending_count(), GetParam().left_over);
}

// Rows at 100, 200, 250 and one more at 150 from x 100 to `right`.
void rows_with_short_one(pdf_uline_processor& lines, double right)
{
    for (double y : {100.0, 200.0, 250.0})
        horizontal(lines, y, 100, 400);
    // The short row rule ends at `right`. The table is 300 px wide, so right = 340 gives 240 px
    // (80 %) and 343 gives 243 px (81 %).
    horizontal(lines, 150, 100, right);
    for (double x : {100.0, 250.0, 400.0})
        upright(lines, x, 100, 250);
}

// The grid with one more column at 175 that ends at `bottom`.
void grid_with_short_column(pdf_uline_processor& lines, double bottom)
{
    grid(lines);
    // The grid's rows span 100 to 200, so a bottom of 190 leaves this column 10 px short of the
    // last row.
    upright(lines, 175, 100, bottom);
}

// Rows at 100, 100 + `gap`, 150 and 200.
void rows_apart(pdf_uline_processor& lines, double gap)
{
    grid(lines);
    // The extra row lies `gap` px below the top row at 100.
    horizontal(lines, 100 + gap, 100, 400);
}

// A kept extra rule splits the two rows of two cells into six cells; a rejected one leaves four
// cells and itself as a candidate. A row rule counts at 81 % of the width but not at 80 %; a
// column counts 9 px short of the bottom but not 10 px short; rows must be at least 8 px apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridVariation,
    testing::Values(
        grid_case{"row rule of 80 % of the width", [](auto& l) { rows_with_short_one(l, 340); }, 4, 1},
        grid_case{"row rule of 81 % of the width", [](auto& l) { rows_with_short_one(l, 343); }, 6, 0},
        grid_case{"column ending 10 px above the bottom", [](auto& l) { grid_with_short_column(l, 190); }, 4, 1},
        grid_case{"column ending 9 px above the bottom", [](auto& l) { grid_with_short_column(l, 191); }, 6, 0},
        grid_case{"rows 7 px apart", [](auto& l) { rows_apart(l, 7); }, 4, 1},
        grid_case{"rows 8 px apart", [](auto& l) { rows_apart(l, 8); }, 6, 0},
        grid_case{"no rule on the left: the table's side closes the cells",
                  [](auto& l) {
                      // No upright stands at 100, yet the rows' left ends at 100 close the first
                      // column.
                      for (double y : {100.0, 150.0, 200.0})
                          horizontal(l, y, 100, 400);
                      upright(l, 250, 100, 200);
                      upright(l, 400, 100, 200);
                  },
                  4, 0},
        grid_case{"no rule on top: the table's side closes the cells",
                  [](auto& l) {
                      // No rule lies at 100, but the uprights' tops at 100 close the upper row of
                      // cells, so four cells result rather than two.
                      horizontal(l, 150, 100, 400);
                      horizontal(l, 200, 100, 400);
                      for (double x : {100.0, 250.0, 400.0})
                          upright(l, x, 100, 200);
                  },
                  4, 0},
        grid_case{"row drawn in two touching pieces",
                  [](auto& l) {
                      grid(l);
                      // The two pieces meet at 250 and act as one row edge at 175, so each column
                      // gets three cells.
                      horizontal(l, 175, 100, 250);
                      horizontal(l, 175, 250, 400);
                  },
                  6, 0},
        grid_case{"row drawn in two pieces with a gap",
                  [](auto& l) {
                      grid(l);
                      // The pieces stop 20 px apart and are not joined; each covers only 140 of
                      // the 300 px, so both stay candidates.
                      horizontal(l, 175, 100, 240);
                      horizontal(l, 175, 260, 400);
                  },
                  4, 2},
        // Boxes of cells set 4 px apart: the bottoms of the upper boxes and
        // the tops of the lower ones, each a piece one cell wide, are one
        // edge (the upper line); the lower line's pieces are left over.
        grid_case{"double row drawn box by box",
                  [](auto& l) {
                      grid(l);
                      // Each line's pieces stop 4 px apart, at 248 and 252. The second line lies 4
                      // px below the first, closer than the 8 px that two rows need.
                      for (double y : {175.0, 179.0}) {
                          horizontal(l, y, 100, 248);
                          horizontal(l, y, 252, 400);
                      }
                  },
                  6, 2},
        grid_case{"double column drawn box by box",
                  [](auto& l) {
                      grid(l);
                      // The same with uprights whose pieces stop at 148 and 152.
                      for (double x : {175.0, 179.0}) {
                          upright(l, x, 100, 148);
                          upright(l, x, 152, 200);
                      }
                  },
                  6, 2}));

// A rule that runs on past a side of a framed grid, and the table's box
// and edges: the grid is the frame's wherever its rows end at the frame.
struct run_on_case {
    const char* name;
    std::function<void(pdf_uline_processor&)> draw;
    int row_edges;
    int column_edges;
    // Both sides are given in pixels and compared after conversion to points.
    double x_min;  // pixels
    double x_max;
    friend void PrintTo(const run_on_case& c, std::ostream* os) { *os << c.name; }
};

class RunOnRule : public testing::TestWithParam<run_on_case> {};

TEST_P(RunOnRule, LeavesTheFramedGridWhole)
{
    pdf_uline_processor lines(true);
    GetParam().draw(lines);
    lines.tableBuilding();
    ASSERT_FALSE(lines.reg_items().empty());
    const auto& table = lines.reg_items()[0];
    EXPECT_EQ(table.row_edges, GetParam().row_edges);
    EXPECT_EQ(table.column_edges, GetParam().column_edges);
    EXPECT_DOUBLE_EQ(table.x_min, GetParam().x_min * kPixelToPoint);
    EXPECT_DOUBLE_EQ(table.x_max, GetParam().x_max * kPixelToPoint);
}

// Rows at 100, 150, 200 and 250 from x `left` to `right`, each drawn from
// the frame's sides (100 to 400) unless told; uprights at 100, 250, 400.
void framed_rows(pdf_uline_processor& lines, double left = 100, double right = 400)
{
    for (double y : {100.0, 150.0, 200.0, 250.0})
        horizontal(lines, y, left, right);
    for (double x : {100.0, 250.0, 400.0})
        upright(lines, x, 100, 250);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunOnRule,
    testing::Values(
        run_on_case{"a rule of its own run on from the header's rule to the left",
                    [](auto& l) {
                        framed_rows(l);
                        // This piece meets the header's rule end to end at x 100, yet the table
                        // keeps its left side there with four row edges and three column edges.
                        horizontal(l, 150, 0, 100);
                    },
                    4, 3, 100, 400},
        run_on_case{"the header's rule drawn on past the left side in one piece",
                    [](auto& l) {
                        for (double y : {100.0, 200.0, 250.0})
                            horizontal(l, y, 100, 400);
                        // Even drawn in one piece from x 0, the header's rule leaves the table at
                        // 100 to 400.
                        horizontal(l, 150, 0, 400);
                        for (double x : {100.0, 250.0, 400.0})
                            upright(l, x, 100, 250);
                    },
                    4, 3, 100, 400},
        run_on_case{"a rule run on to the right",
                    [](auto& l) {
                        framed_rows(l);
                        // The piece runs on from the right side at 400 to 520 and changes neither
                        // the box nor the edges.
                        horizontal(l, 150, 400, 520);
                    },
                    4, 3, 100, 400},
        run_on_case{"open sides: every row runs past the outer uprights",
                    [](auto& l) { framed_rows(l, 0, 500); }, 4, 5, 0, 500},
        run_on_case{"as many rows past the side as end at it",
                    [](auto& l) {
                        // With two rows starting at 0 and two at 100, the table is expected to
                        // reach x 0 with four column edges (0, 100, 250, 400) and three row edges.
                        for (double y : {100.0, 150.0})
                            horizontal(l, y, 0, 400);
                        for (double y : {200.0, 250.0})
                            horizontal(l, y, 100, 400);
                        for (double x : {100.0, 250.0, 400.0})
                            upright(l, x, 100, 250);
                    },
                    3, 4, 0, 400}));

// Rules under group heads: a rule inside a ruled row that runs from one
// column edge to another over two columns or more, an upright between
// them starting at it. Rows at 100, 160, 200, 250 and 300 from x 100 to
// 500; uprights at 100, 200 and 500 all the way down, and one at 350.
struct head_rule_case {
    const char* name;
    double upright_top;   // of the upright at 350
    double rule_y;        // the short rule, from x rule_left to 500
    double rule_left;
    bool head_rule;       // it is a rule under a group head
    friend void PrintTo(const head_rule_case& c, std::ostream* os) { *os << c.name; }
};

class HeadRule : public testing::TestWithParam<head_rule_case> {};

TEST_P(HeadRule, IsFoundWhereAnUprightStartsAtIt)
{
    const head_rule_case& c = GetParam();
    pdf_uline_processor lines(true);
    for (double y : {100.0, 160.0, 200.0, 250.0, 300.0})
        horizontal(lines, y, 100, 500);
    for (double x : {100.0, 200.0, 500.0})
        upright(lines, x, 100, 300);
    // The upright at 350 starts at upright_top and runs down to the last row at 300.
    upright(lines, 350, c.upright_top, 300);
    horizontal(lines, c.rule_y, c.rule_left, 500);
    lines.tableBuilding();
    ASSERT_FALSE(lines.reg_items().empty());
    const auto& table = lines.reg_items()[0];
    // The column edges are at 100, 200, 350 and 500.
    ASSERT_EQ(table.column_edges, 4);
    // Each column edge records where its upright starts; only the one at 350 starts anywhere but
    // the table's top.
    const std::vector<double> tops{100, 100, c.upright_top, 100};
    ASSERT_EQ(table.column_tops.size(), tops.size());
    for (std::size_t k = 0; k < tops.size(); ++k)
        EXPECT_DOUBLE_EQ(table.column_tops[k], tops[k] * kPixelToPoint) << k;
    // A head rule is reported in points with its own y and x range.
    ASSERT_EQ(table.head_rules.size(), c.head_rule ? 1u : 0u);
    if (c.head_rule) {
        EXPECT_DOUBLE_EQ(table.head_rules[0].y, c.rule_y * kPixelToPoint);
        EXPECT_DOUBLE_EQ(table.head_rules[0].x_min, c.rule_left * kPixelToPoint);
        EXPECT_DOUBLE_EQ(table.head_rules[0].x_max, 500 * kPixelToPoint);
    }
}

// A rule at 130 lies inside the row from 100 to 160 and runs from 200 to 500 over two columns,
// with the upright at 350 starting at 130 or 4 px lower. A rule starting at 350 spans one column.
// An upright starting at 160 begins at the next row edge. An upright from 100 crosses the rule at
// 230.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadRule,
    testing::Values(head_rule_case{"under a group head over two columns", 130, 130, 200, true},
                    head_rule_case{"the upright starting a little lower", 134, 130, 200, true},
                    head_rule_case{"the upright drawn across it: a rule above a total", 100, 230, 200, false},
                    head_rule_case{"over one column", 130, 130, 350, false},
                    head_rule_case{"the upright starting in the next row", 160, 130, 200, false}));

struct colour_case {
    std::uint8_t red;  // red channel of the last column
    // Number of items tableBuilding is expected to make.
    std::size_t tables;
};

class RuleColour : public testing::TestWithParam<colour_case> {};

TEST_P(RuleColour, OffByTwoStartsATableOfItsOwn)
{
    pdf_uline_processor lines(true);
    for (double y : {100.0, 150.0, 200.0})
        horizontal(lines, y, 100, 400);
    upright(lines, 100, 100, 200);
    upright(lines, 250, 100, 200);
    // Only the right upright's red channel varies; every other rule is black.
    upright(lines, 400, 100, 200, {.ink = {GetParam().red, 0, 0}});
    lines.tableBuilding();

    ASSERT_EQ(lines.reg_items().size(), GetParam().tables);
    EXPECT_EQ(lines.reg_items()[0].cells.size(), 4u);  // the table's side still closes the cells
    if (GetParam().tables == 2) {
        // The split-off upright forms an item of its own numbered 0 that carries its colour in r,
        // and it stays a candidate at its pixel x of 400.
        EXPECT_EQ(lines.reg_items()[1].number, 0);
        EXPECT_EQ(lines.reg_items()[1].r, GetParam().red);
        ASSERT_EQ(lines.candidates().size(), 1u);
        EXPECT_EQ(lines.candidates()[0].x_min, 400);
    } else {
        EXPECT_TRUE(lines.candidates().empty());
    }
}

// A red of 1 keeps the upright with the black table; a red of 2 splits it off.
INSTANTIATE_TEST_SUITE_P(Cases, RuleColour, testing::Values(colour_case{1, 1}, colour_case{2, 2}));

// Rules of other colours: a rule along a row of a table in another colour
// joins it as a row edge; the row rules of a table ruled in grey, crossing
// the uprights of an inner grid in green over some of its cells or of a
// black frame around it (either drawn first), stay with the grey table.
struct mixed_colour_case {
    const char* name;
    std::function<void(pdf_uline_processor&)> draw;
    std::size_t cells;  // of the table with the most cells
    friend void PrintTo(const mixed_colour_case& c, std::ostream* os) { *os << c.name; }
};

class MixedColours : public testing::TestWithParam<mixed_colour_case> {};

TEST_P(MixedColours, RowRulesStayWithTheirTable)
{
    pdf_uline_processor lines(true);
    GetParam().draw(lines);
    lines.tableBuilding();
    // Mixed colours may give several items in no fixed order, so only the largest cell count is
    // checked.
    std::size_t most = 0;
    for (const auto& table : lines.reg_items())
        most = std::max(most, table.cells.size());
    EXPECT_EQ(most, GetParam().cells);
}

// Paints that set only the ink colour, as red, green and blue.
const paint kGrey{.ink = {128, 128, 128}};
const paint kGreen{.ink = {0, 255, 0}};

// Grey: the frame from (100, 100) to (500, 250) and uprights every 100.
void grey_frame(pdf_uline_processor& l)
{
    for (double y : {100.0, 250.0})
        horizontal(l, y, 100, 500, kGrey);
    // Uprights every 100 px between x 100 and 500 make four columns.
    for (double x : {100.0, 200.0, 300.0, 400.0, 500.0})
        upright(l, x, 100, 250, kGrey);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixedColours,
    testing::Values(
        mixed_colour_case{"black rules across a grey table",
                          [](auto& l) {
                              grey_frame(l);
                              // Black rows at 150 and 200 give three rows across the grey table's
                              // four columns: 12 cells.
                              for (double y : {150.0, 200.0})
                                  horizontal(l, y, 100, 500);
                          },
                          12},
        mixed_colour_case{"grey rows through an inner green grid",
                          [](auto& l) {
                              // The green grid is drawn first and covers x 200 to 400 between y
                              // 150 and 200.
                              for (double y : {150.0, 200.0})
                                  horizontal(l, y, 200, 400, kGreen);
                              for (double x : {200.0, 300.0, 400.0})
                                  upright(l, x, 150, 200, kGreen);
                              grey_frame(l);
                              for (double y : {150.0, 200.0})
                                  horizontal(l, y, 100, 500, kGrey);
                          },
                          12},
        mixed_colour_case{"grey rows inside a black frame",
                          [](auto& l) {
                              grey_frame(l);
                              for (double y : {150.0, 200.0})
                                  horizontal(l, y, 100, 500, kGrey);
                              // The black frame lies 1 px outside the grey one on every side.
                              for (double y : {99.0, 251.0})
                                  horizontal(l, y, 99, 501);
                              for (double x : {99.0, 501.0})
                                  upright(l, x, 99, 251);
                          },
                          12}));

struct margin_case {
    const char* name;
    double left, right, top, bottom;  // word sides from the top right cell's sides, points
    // Expected identifier: 10001 is cell 1 of table 1, 10000 its left neighbour, 0 no cell.
    int id;
    friend void PrintTo(const margin_case& c, std::ostream* os) { *os << c.name; }
};

class WordInCell : public testing::TestWithParam<margin_case> {};

TEST_P(WordInCell, MayReachLessThanTheMarginBeyondTheCell)
{
    pdf_uline_processor lines(true);
    grid(lines);
    lines.tableBuilding();
    ASSERT_EQ(lines.reg_items().size(), 1u);
    // cells[1] is the top right cell, x 250 to 400 and y 100 to 150 in pixels.
    const reg_cell cell = lines.reg_items()[0].cells[1];
    const margin_case& c = GetParam();
    EXPECT_EQ(lines.process_is_inCell(cell.x_min + c.left, cell.x_max + c.right, cell.y_min + c.top,
                                      cell.y_max + c.bottom),
              c.id);
}

// A word may reach 2.49 points past the cell's right or top side and still belong to it; at 2.5 it
// belongs to no cell.
INSTANTIATE_TEST_SUITE_P(Cases, WordInCell,
                         testing::Values(margin_case{"inside", 4, -4, 4, -4, 10001},
                                         margin_case{"2.49 beyond the right", 4, 2.49, 4, -4, 10001},
                                         margin_case{"2.5 beyond the right", 4, 2.5, 4, -4, 0},
                                         margin_case{"2.49 above the top", 4, -4, -2.49, -4, 10001},
                                         margin_case{"2.5 above the top", 4, -4, -2.5, -4, 0},
                                         margin_case{"2.5 beyond the bottom", 4, -4, 4, 2.5, 0},
                                         // A word across the cell's rule goes whole into the
                                         // cell of its row that holds most of it.
                                         margin_case{"2.5 left of the cell, into its neighbour", -2.5, -4, 4, -4, 10001},
                                         margin_case{"mostly in its neighbour", -40, -60, 4, -4, 10000}));

// Three rules alone make no table, and all three stay candidates.
TEST_F(RuledTable, ThreeRulesOrOnlyTinyOnesMakeNoTable)
{
    pdf_uline_processor three(true);
    horizontal(three, 100, 100, 400);
    upright(three, 100, 100, 200);
    upright(three, 400, 100, 200);
    three.tableBuilding();
    EXPECT_TRUE(three.reg_items().empty());
    EXPECT_EQ(three.candidates().size(), 3u);
}

TEST_F(RuledTable, OnlyTinyRulesMakeNoTable)
{
    pdf_uline_processor lines(true);
    // Four rules of 6 by 6 px make no table.
    for (double x : {10.0, 20.0, 30.0, 40.0})
        add_rule(lines, x, x + 6, 50, 56);
    lines.tableBuilding();
    EXPECT_TRUE(lines.reg_items().empty());
    EXPECT_EQ(lines.candidates().size(), 4u);
}

TEST_F(RuledTable, FourRulesStartATable)
{
    pdf_uline_processor lines(true);
    // A frame of four rules is enough for an item, though it has no cells.
    horizontal(lines, 100, 100, 400);
    horizontal(lines, 200, 100, 400);
    upright(lines, 100, 100, 200);
    upright(lines, 400, 100, 200);
    lines.tableBuilding();
    EXPECT_EQ(lines.reg_items().size(), 1u);
}

TEST_F(RuledTable, TwoTablesNumberTheirCells)
{
    pdf_uline_processor lines(true);
    grid(lines);
    // The second grid, from 300 to 400 px, becomes table 2. Its bottom right cell, index 3, gets
    // 20003, and table 1's first cell gets 10000.
    grid(lines, 200);
    lines.tableBuilding();

    ASSERT_EQ(lines.reg_items().size(), 2u);
    EXPECT_EQ(lines.reg_items()[0].number, 1);
    EXPECT_EQ(lines.reg_items()[1].number, 2);
    EXPECT_EQ(id_of_word_in(lines, cell_px(100, 250, 100, 150)), 10000);
    EXPECT_EQ(id_of_word_in(lines, cell_px(250, 400, 350, 400)), 20003);
    // The smaller top, from table 1 at 100 px, is kept.
    EXPECT_EQ(pdf_uline_processor::min_table_top(), std::floor(100 * kPixelToPoint));
}

TEST_F(RuledTable, ThickStartingRuleSetsTheBorderWidth)
{
    pdf_uline_processor lines(true);
    // A rule 3 px tall over the top row, drawn before the grid, sets the border width to 3 px in
    // points.
    add_rule(lines, 100, 400, 99, 102);
    grid(lines);
    lines.tableBuilding();
    ASSERT_EQ(lines.reg_items().size(), 1u);
    EXPECT_DOUBLE_EQ(lines.reg_items()[0].border_width, 3 * kPixelToPoint);
}

TEST_F(RuledTable, HugeTableKeepsItsIdentifiersWithinItsNumber)
{
    constexpr int kRows = 100;     // cell rows
    // The full grid would hold 10100 cells.
    constexpr int kColumns = 101;  // cell columns: 10100 cells in all
    constexpr double kStep = 10;   // pixels
    pdf_uline_processor lines(true);
    for (int i = 0; i <= kRows; ++i)
        horizontal(lines, kStep + kStep * i, kStep, kStep * (kColumns + 1));
    for (int j = 0; j <= kColumns; ++j)
        upright(lines, kStep + kStep * j, kStep, kStep * (kRows + 1));
    lines.tableBuilding();

    ASSERT_EQ(lines.reg_items().size(), 1u);
    EXPECT_EQ(lines.reg_items()[0].row_edges, kRows + 1);
    EXPECT_EQ(lines.reg_items()[0].column_edges, kColumns + 1);
    // Only kMaxCellsPerTable + 1 cells are kept, indices 0 to 9999.
    ASSERT_EQ(lines.reg_items()[0].cells.size(), static_cast<std::size_t>(pdfr::kMaxCellsPerTable) + 1);
    // Cell 9999 is the first of row 99; the next one is cut off.
    const double top = kStep + kStep * 99;
    // The word sits 2 px inside the cell that runs from 10 to 20 px across and from top to top +
    // 10 down.
    EXPECT_EQ(lines.process_is_inCell((kStep + 2) * kPixelToPoint, (2 * kStep - 2) * kPixelToPoint,
                                      (top + 2) * kPixelToPoint, (top + kStep - 2) * kPixelToPoint),
              19999);
    EXPECT_EQ(lines.process_is_inCell((2 * kStep + 2) * kPixelToPoint, (3 * kStep - 2) * kPixelToPoint,
                                      (top + 2) * kPixelToPoint, (top + kStep - 2) * kPixelToPoint),
              0);
}

TEST_F(RuledTable, WordProcessorBuildsNoTables)
{
    // In word_processor mode no tables are built, all six rules stay candidates, and lookups give
    // 0.
    pdf_uline_processor lines(true, uline_build::word_processor);
    grid(lines);
    lines.tableBuilding();
    EXPECT_TRUE(lines.reg_items().empty());
    EXPECT_EQ(lines.candidates().size(), 6u);
    EXPECT_EQ(lines.process_is_inCell(60, 100, 50, 70), 0);
}

TEST_F(RuledTable, MinTableTopKeepsTheSmallestUntilCleared)
{
    {
        pdf_uline_processor lines(true);
        // This grid's top lies at 200 px.
        grid(lines, 100);
        lines.tableBuilding();
    }
    EXPECT_EQ(pdf_uline_processor::min_table_top(), std::floor(200 * kPixelToPoint));
    {
        pdf_uline_processor lines(true);
        grid(lines, 200);
        // A top at 300 px is lower on the page, so the smaller top from the first processor stays.
        lines.tableBuilding();  // lower on the page: the value stays
    }
    EXPECT_EQ(pdf_uline_processor::min_table_top(), std::floor(200 * kPixelToPoint));
    // Clearing lets the next table set the top even though it lies lower.
    pdf_uline_processor::clear_min_table_top();
    EXPECT_FALSE(pdf_uline_processor::min_table_top_set());
    {
        pdf_uline_processor lines(true);
        grid(lines, 200);
        lines.tableBuilding();
    }
    EXPECT_EQ(pdf_uline_processor::min_table_top(), std::floor(300 * kPixelToPoint));
}

} // namespace
