// The page-wide column grid: how a pair of column edges enters the
// boundary list, how the grid grows, what build makes of regions, and
// which grid column a cell's start and end fall in.
#include "regions_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pdfr::ColumnGrid;
using pdfr::TextColumn;
using pdfr::TextRegion;
using regions_test::page_lines;

template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& param_info)
{
    return param_info.param.name;
}

// The boundaries of a grid being built.
std::vector<double> boundaries(const ColumnGrid& grid)
{
    return {grid.edges.begin(), grid.edges.begin() + grid.count};
}

// A grid being built that holds these boundaries (the first is xMin).
void start_grid(ColumnGrid& grid, const std::vector<double>& start)
{
    grid.xMin = start.empty() ? 0 : start.front();
    grid.capacity = static_cast<int>(start.size()) + 5;
    grid.edges = start;
    grid.edges.resize(static_cast<std::size_t>(grid.capacity), 0);
    grid.used.assign(static_cast<std::size_t>(grid.capacity), 0);
    grid.count = static_cast<int>(start.size());
}

struct edge_case {
    const char* name;
    std::vector<double> start;  // empty: an empty grid with xMin 0
    double a;
    double b;
    std::vector<double> result;
    friend void PrintTo(const edge_case& k, std::ostream* os) { *os << k.name; }
};

class AddEdge : public testing::TestWithParam<edge_case> {};

TEST_P(AddEdge, MergesThePairIntoTheBoundaries)
{
    const auto& k = GetParam();
    ColumnGrid grid;
    start_grid(grid, k.start);
    grid.addEdge(k.a, k.b);
    EXPECT_EQ(boundaries(grid), k.result);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Rules, AddEdge,
    testing::Values(
        // w = 5: k = 2, tolerance 5; 55 lies within 5 of the new 50.
        edge_case{"narrow_pair_inside", {0, 100}, 50, 55, {0, 50, 100}},
        // w = 8: k = 2, tolerance 5; 58 is 8 past 50.
        edge_case{"both_ends_inside", {0, 100}, 50, 58, {0, 50, 58, 100}},
        // w = 0.5: k = 18, tolerance 0.56: only the left end goes in.
        edge_case{"very_narrow_pair_inside", {0, 100}, 50, 50.5, {0, 50, 100}},
        edge_case{"too_close_to_the_next", {0, 100}, 95, 200, {0, 100, 200}},
        edge_case{"too_close_to_the_previous", {0, 100, 300}, 105, 200, {0, 100, 200, 300}},
        edge_case{"last_moves_right_within_tolerance", {0, 100}, 100, 105, {0, 105}},
        edge_case{"past_the_last_within_tolerance_moves_it", {0, 100}, 60, 104, {0, 60, 104}},
        edge_case{"left_of_the_first_boundary", {10, 100}, 0, 5, {10, 100}},
        edge_case{"empty_grid_near_xmin", {}, 5, 50, {0, 50}},
        edge_case{"empty_grid_away_from_xmin", {}, 20, 50, {0, 20, 50}},
        edge_case{"reversed_pair", {0, 100}, 60, 50, {0, 100}},
        edge_case{"zero_width_pair", {0, 100}, 50, 50, {0, 100}},
        edge_case{"zero_width_pair_on_an_empty_grid", {}, 50, 50, {}},
        edge_case{"nearly_zero_width_pair", {0, 100}, 50, 50.001, {0, 100}},
        edge_case{"not_a_number", {0, 100}, 50, kNaN, {0, 100}}),
    case_name<edge_case>);

TEST(AddEdge, TheGridGrowsInsteadOfOverrunning)
{
    ColumnGrid grid;  // capacity 0
    grid.xMin = 0;
    std::vector<double> expected{0};
    for (int i = 0; i < 60; ++i) {
        grid.addEdge(20.0 * i, 20.0 * i + 20);
        expected.push_back(20.0 * i + 20);
    }
    EXPECT_EQ(boundaries(grid), expected);
    EXPECT_GE(grid.capacity, grid.count);
    EXPECT_EQ(grid.edges.size(), static_cast<std::size_t>(grid.capacity));
    EXPECT_EQ(grid.used.size(), static_cast<std::size_t>(grid.capacity));
}

// ---- build -----------------------------------------------------------------

// A region of columns with the given x ranges (one line each).
std::unique_ptr<TextRegion> region_of(page_lines& page, int id, const std::vector<std::pair<double, double>>& xs)
{
    auto region = std::make_unique<TextRegion>(id);
    for (const auto& [x0, x1] : xs)
        region->addColumn(std::make_unique<TextColumn>(page.line({.x0 = x0, .x1 = x1, .base = 100})));
    return region;
}

TEST(BuildGrid, ColumnsOfAllRegionsButTheRotatedOne)
{
    page_lines page;
    std::vector<std::unique_ptr<TextRegion>> regions;
    regions.push_back(region_of(page, TextRegion::kRotatedRegionId, {{10, 20}}));
    regions.push_back(region_of(page, 0, {{72, 540}}));
    regions.push_back(region_of(page, 1, {{72, 290}, {320, 540}}));
    ColumnGrid grid;
    grid.build(regions);

    EXPECT_EQ(grid.regions, &regions);
    EXPECT_DOUBLE_EQ(grid.xMin, 72);
    EXPECT_DOUBLE_EQ(grid.xMax, 540);
    EXPECT_EQ(grid.capacity, 2 * 3 + 5);
    ASSERT_EQ(grid.count, 2);
    EXPECT_DOUBLE_EQ(grid.edges[0], 72);
    EXPECT_DOUBLE_EQ(grid.edges[1], 320);
    EXPECT_DOUBLE_EQ(grid.edges[2], 540);
}

// A column of 72..540 keeping nested regions: the nested columns give the
// boundaries, with the column's edges where a gap of more than 10 is left.
TEST(BuildGrid, NestedColumnsGiveTheBoundariesAndTheGridGrows)
{
    page_lines page;
    std::vector<std::unique_ptr<TextRegion>> regions;
    regions.push_back(region_of(page, 0, {{72, 540}}));
    TextColumn& column = *regions[0]->columns[0];
    column.regions.push_back(region_of(page, 0, {{100, 150}, {160, 200}}));
    column.regions.push_back(region_of(page, 1, {{250, 300}, {310, 350}}));
    column.regions.push_back(region_of(page, 2, {{400, 450}, {460, 500}}));
    ColumnGrid grid;
    grid.build(regions);

    // Room for 2 x (the widest kept region's 2 columns) + 5 = 9
    // boundaries; the three regions need 11.
    const std::vector<double> expected{72, 100, 160, 200, 250, 310, 350, 400, 460, 500, 540};
    EXPECT_EQ(grid.count, static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(std::vector<double>(grid.edges.begin(), grid.edges.begin() + grid.count + 1), expected);
    EXPECT_GE(grid.capacity, grid.count + 1);
}

// ---- Cells to grid columns -------------------------------------------------

// Grid columns 0: 0..100, 1: 100..200, 2: 200..300.
struct find_case {
    double x;
    int start;
    int end;
};

class FindColumn : public testing::TestWithParam<find_case> {};

TEST_P(FindColumn, StartAndEnd)
{
    const auto& k = GetParam();
    page_lines page;
    std::vector<std::unique_ptr<TextRegion>> regions;
    regions.push_back(region_of(page, 0, {{0, 100}, {100, 200}, {200, 300}}));
    ColumnGrid grid;
    grid.build(regions);
    ASSERT_EQ(grid.count, 3);
    EXPECT_EQ(grid.findColumnStart(k.x), k.start) << k.x;
    EXPECT_EQ(grid.findColumnEnd(k.x), k.end) << k.x;
}

INSTANTIATE_TEST_SUITE_P(Positions, FindColumn,
                         testing::Values(find_case{-20, 0, 0}, find_case{50, 0, 0},
                                         // A start up to 3 points early belongs to the next column.
                                         find_case{96.9, 0, 0}, find_case{97.1, 1, 0},
                                         // An end must pass a boundary by more than 1 point.
                                         find_case{101, 1, 0}, find_case{101.1, 1, 1},
                                         // Only the left boundaries of grid columns count.
                                         find_case{400, 2, 2}));

}  // namespace
