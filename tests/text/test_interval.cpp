#include "pdf_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct overlap_case {
    double a, b, c, d;
    double overlap;      // interval_overlap
    double overlap_min;  // interval_overlap_min
    friend void PrintTo(const overlap_case& k, std::ostream* os)
    {
        *os << "[" << k.a << ", " << k.b << "] against [" << k.c << ", " << k.d << "]";
    }
};

class IntervalOverlap : public testing::TestWithParam<overlap_case> {};

TEST_P(IntervalOverlap, MeasuresCoverAgainstTheShorterAndLongerInterval)
{
    const auto& k = GetParam();
    EXPECT_DOUBLE_EQ(pdfr::interval_overlap(k.a, k.b, k.c, k.d), k.overlap);
    EXPECT_DOUBLE_EQ(pdfr::interval_overlap_min(k.a, k.b, k.c, k.d), k.overlap_min);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalOverlap,
    testing::Values(
        // A point inside the other interval covers it wholly, outside not at all.
        overlap_case{1, 1, 0, 2, 1, 1}, overlap_case{1, 1, 2, 3, 0, 0}, overlap_case{0, 2, 1, 1, 1, 1},
        overlap_case{0, 2, 3, 3, 0, 0},
        // Bounds count as inside.
        overlap_case{2, 2, 0, 2, 1, 1}, overlap_case{0, 2, 0, 0, 1, 1},
        // Partial overlap: 1 of 2 and 1 of 4.
        overlap_case{0, 2, 1, 5, 0.5, 0.25}, overlap_case{1, 5, 0, 2, 0.5, 0.25},
        // Ends in either order.
        overlap_case{2, 0, 5, 1, 0.5, 0.25},
        // Nested and equal intervals.
        overlap_case{0, 10, 2, 4, 1, 0.2}, overlap_case{0, 4, 0, 4, 1, 1},
        // Touching intervals overlap by nothing.
        overlap_case{0, 1, 1, 3, 0, 0},
        // Gaps, as negative ratios: the smaller (further from zero) for
        // interval_overlap, the larger for interval_overlap_min.
        overlap_case{0, 1, 3, 4, -2, -2}, overlap_case{0, 1, 3, 5, -2, -1},
        overlap_case{3, 5, 0, 1, -2, -1}));

}  // namespace
