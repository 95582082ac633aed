// The HTML line builder's orders. Its comparisons have tolerances, so a
// row or block list is whatever inserting each item before the first listed
// one it goes before makes of the items in their order; the lists skip the
// chunks of rows that cannot take an item, and must still give the very
// order of that plain scan: ties, bands, sizes that widen the band, values
// that are no numbers, and more items than a chunk holds. And the builder
// leaves a page at a stop request.
#include "htm_text.h"

#include "pdf_pctx.h"
#include "tk_threa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using selkin::TextBlock;
using selkin::TextLine;
using selkin::TextPage;
using selkin::TextWord;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One line: baseline, left edge, font size.
struct line_desc {
    double base;
    double left;
    double size = 10;
};

// The insertion the lists stand for: each item before the first listed one
// it goes before, else at the end.
template <class Item, class Before>
std::vector<Item> scanned_order(const std::vector<Item>& items, Before before)
{
    std::vector<Item> listed;
    for (Item item : items) {
        auto at = listed.begin();
        while (at != listed.end() && !before(*item, **at))
            ++at;
        listed.insert(at, item);
    }
    return listed;
}

// Lines, and blocks of one line each, that live as long as the fixture.
class Records {
public:
    TextLine* line(const line_desc& d)
    {
        TextLine& made = lines_.emplace_back();
        made.yBase = d.base;
        made.xMin = d.left;
        made.fontSize = d.size;
        return &made;
    }

    // A block of one line of `size`, with its box.
    TextBlock* block(double top, double bottom, double left, double size = 10)
    {
        TextBlock& made = blocks_.emplace_back();
        made.yMin = top;
        made.yMax = bottom;
        made.xMin = left;
        made.lines.push_back(line({bottom, left, size}));
        return &made;
    }

private:
    std::deque<TextLine> lines_;
    std::deque<TextBlock> blocks_;
};

std::vector<std::size_t> places(const std::vector<TextLine*>& order, const std::vector<TextLine*>& given)
{
    std::vector<std::size_t> at;
    for (const TextLine* line : order)
        at.push_back(static_cast<std::size_t>(std::find(given.begin(), given.end(), line) - given.begin()));
    return at;
}

struct row_case {
    const char* name;
    std::vector<line_desc> lines;  // in the order they are inserted
    friend void PrintTo(const row_case& c, std::ostream* os) { *os << c.name; }
};

// A grid of rows x columns lines, given column by column as the builder
// makes them (words come by left edge).
std::vector<line_desc> grid_by_columns(int rows, int columns)
{
    std::vector<line_desc> lines;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            lines.push_back({100 + 5.0 * r, 40 + 5.0 * c, 3});
    return lines;
}

// Baselines and edges from few values, so that ties and bands abound.
std::vector<line_desc> crowded(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> base(0, 60);
    std::uniform_int_distribution<int> left(0, 12);
    std::uniform_int_distribution<int> size(0, 3);
    std::vector<line_desc> lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back({1.5 * base(random), 7.0 * left(random), 4.0 + 3 * size(random)});
    return lines;
}

const row_case kRowCases[] = {
    {"rows read in order", {{10, 0}, {10, 50}, {30, 0}, {30, 50}}},
    {"rows given bottom up, right to left", {{30, 50}, {30, 0}, {10, 50}, {10, 0}}},
    {"same baseline and same left edge", {{10, 20}, {10, 20}, {10, 20}, {10, 5}, {10, 20}}},
    {"within the band but off the baseline", {{10, 50}, {14, 0}, {7, 30}, {15.9, 40}, {4.1, 45}}},
    {"exactly a band apart", {{10, 50}, {16, 0}, {4, 20}, {10, 30}}},
    {"the inserted line's size sets the band",
     {{10, 50, 30}, {22, 0, 2}, {11, 20, 2}, {30, 10, 40}, {-5, 70, 40}}},
    {"a size that is no number or none", {{10, 50}, {10, 0, kNaN}, {12, 10, 0}, {10, 30, -8}, {10, 5}}},
    {"baselines and edges that are no numbers",
     {{10, 0}, {kNaN, 20}, {10, kNaN}, {5, 5}, {kNaN, kNaN}, {20, 1}, {10, 2}}},
    {"infinite baselines and edges",
     {{10, 0}, {kInf, 5}, {-kInf, 5}, {10, kInf}, {10, -kInf}, {kInf, 0}, {-kInf, -kInf}, {12, 3}}},
    {"more rows than a chunk holds, by columns", grid_by_columns(40, 30)},
    {"crowded values", crowded(3000, 7)},
    {"crowded values, another draw", crowded(2000, 1234)},
};

class RowOrder : public testing::TestWithParam<row_case> {};

TEST_P(RowOrder, IsTheOrderOfTheScanOfEveryRow)
{
    Records records;
    std::vector<TextLine*> given;
    for (const line_desc& d : GetParam().lines)
        given.push_back(records.line(d));
    const std::vector<TextLine*> expected = scanned_order(given, selkin::line_goes_before_row);
    EXPECT_EQ(places(selkin::sort_into_rows(given), given), places(expected, given));
}

std::string row_case_name(const testing::TestParamInfo<row_case>& case_info)
{
    std::string name;
    for (const char* c = case_info.param.name; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Lines, RowOrder, testing::ValuesIn(kRowCases), row_case_name);

// Blocks: by top and left edge, unless they overlap a row by half the
// first line's size, then by left edge alone.
TEST(BlockOrder, IsTheOrderOfTheScanOfEveryBlock)
{
    Records records;
    std::vector<TextBlock*> given;
    // Hand-made: overlapping rows, one block inside another's row band,
    // equal tops, and a box that is no number.
    given.push_back(records.block(10, 20, 50));
    given.push_back(records.block(12, 22, 10));
    given.push_back(records.block(10, 20, 30));
    given.push_back(records.block(10, 20, 30));
    given.push_back(records.block(30, 40, 0));
    given.push_back(records.block(19, 29, 40, 30));
    given.push_back(records.block(kNaN, 25, 5));
    given.push_back(records.block(5, 15, kNaN));
    // Then a page's worth of blocks of a few sizes on a coarse lattice.
    std::mt19937 random(99);
    std::uniform_int_distribution<int> top(0, 80);
    std::uniform_int_distribution<int> height(1, 6);
    std::uniform_int_distribution<int> left(0, 15);
    std::uniform_int_distribution<int> size(1, 4);
    for (int i = 0; i < 2500; ++i) {
        const double t = 2.0 * top(random);
        given.push_back(records.block(t, t + 3.0 * height(random), 6.0 * left(random), 3.0 * size(random)));
    }
    const std::vector<TextBlock*> expected = scanned_order(given, selkin::block_goes_before);
    EXPECT_TRUE(selkin::order_blocks(given) == expected);
}

// A page whose run was asked to stop is left at the builder's first test:
// no line is built; without a stop the same page is built whole.
TEST(LineBuilder, LeavesThePageAtAStopRequest)
{
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "going on");
        tk_runnable runner;
        if (stopped)
            runner.request_stop();
        pdfr::page_context context(pdfr::shared_layout_profile(), nullptr, nullptr, &runner);
        TextPage page(context);
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 20; ++column)
                page.adoptWord(std::make_unique<TextWord>(40 + 30 * column, 100 + 14 * row, 52 + 30 * column,
                                                          110 + 14 * row, 10));
        if (stopped) {
            EXPECT_THROW(page.coalesce(), pdfr::page_stopped);
        } else {
            page.coalesce();
            EXPECT_EQ(page.lines().size(), 400u);
        }
    }
}

}  // namespace
