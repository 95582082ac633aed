// Dashing one segment the way the PDF library dashes it.
#include "pdf_rgeo.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using pdfr::splash_geometry::dash_pieces;
using pdfr::splash_geometry::user_segment;

// One case: the segment, dash array and phase passed to dash_pieces, with the x ranges of the dash
// pieces it should give, in order along the segment.
struct dash_case {
    const char* name;
    user_segment segment;
    std::vector<SplashCoord> dash;
    SplashCoord phase;
    std::vector<std::pair<double, double>> pieces;  // x ranges; the segments lie on y = 0
    // Lets GoogleTest name each instance by the case's name in its output.
    friend void PrintTo(const dash_case& c, std::ostream* os) { *os << c.name; }
};

class DashPieces : public testing::TestWithParam<dash_case> {};

TEST_P(DashPieces, FollowTheDashArrayFromItsPhase)
{
    const dash_case& c = GetParam();
    // Every case in this suite expects a value; only the test at the end expects none.
    const auto pieces = dash_pieces(c.segment, c.dash, c.phase);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), c.pieces.size());
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        // x ends come from the dash lengths by arithmetic, so they are compared within 1e-9; a
        // segment on y = 0 must keep both y ends exactly 0.
        EXPECT_NEAR((*pieces)[i].x0, c.pieces[i].first, 1e-9) << i;
        EXPECT_NEAR((*pieces)[i].x1, c.pieces[i].second, 1e-9) << i;
        EXPECT_EQ((*pieces)[i].y0, 0);
        EXPECT_EQ((*pieces)[i].y1, 0);
    }
}

// The segment runs from (0, 0) to (45, 0), so 45 is not a whole number of periods of {10, 10} and
// the last dash is cut short.
const user_segment kSegment{0, 0, 45, 0};

// The uneven array {5, 10, 15} gives dash 0 to 5, gap 5 to 15 and dash 15 to 30, then repeats with
// the roles swapped: gap to 35, dash to 45. A phase of 15 lands 5 into the first gap of the period
// of 20, so dashes start at 5. A phase of -5 is expected to act like 15, and 25 like 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, DashPieces,
    testing::Values(dash_case{"no dash", kSegment, {}, 0, {{0, 45}}},
                    dash_case{"dashes of 10", kSegment, {10, 10}, 0, {{0, 10}, {20, 30}, {40, 45}}},
                    dash_case{"phase inside a gap", kSegment, {10, 10}, 15, {{5, 15}, {25, 35}}},
                    dash_case{"phase beyond one period", kSegment, {10, 10}, 25, {{0, 5}, {15, 25}, {35, 45}}},
                    dash_case{"negative phase", kSegment, {10, 10}, -5, {{5, 15}, {25, 35}}},
                    dash_case{"uneven dash array", kSegment, {5, 10, 15}, 0, {{0, 5}, {15, 30}, {35, 45}}},
                    dash_case{"all-zero dash array shows nothing", kSegment, {0, 0}, 0, {}},
                    dash_case{"a point stays a point", {7, 0, 7, 0}, {10, 10}, 0, {{7, 7}}}));

TEST(DashPieces, GivesUpOnTooManyPieces)
{
    // Dashes of 1 over a length of 1e6 would give 500000 pieces; for this dash_pieces is expected
    // to return no value.
    EXPECT_FALSE(dash_pieces({0, 0, 1e6, 0}, {1, 1}, 0).has_value());
}

} // namespace
