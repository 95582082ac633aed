// Orders of lines: one row despite small baseline differences, rows by
// baseline otherwise, and lines of ruled cells by table, cell and row.
#include "lines_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lines_test;
using pdfr::TextLine;

// A line of one made word. A flat word's box is only 5 points high, above
// its baseline, so boxes of neighbouring rows hardly overlap.
std::unique_ptr<TextLine> line_of(word_page& words, const word_spec& spec, bool flat = false, int cellId = 0)
{
    auto word = words.make(spec);
    if (flat) {
        word->yMin = spec.base - 5;
        word->yMax = spec.base;
    }
    auto line = std::make_unique<TextLine>(nullptr, spec.rot, spec.base);
    line->addWord(word.release());
    line->cellId = cellId;
    return line;
}

struct row_case {
    const char* name;
    word_spec a, b;
    bool flat;
    int cmp;  // a->secondaryCmp(b)
    friend void PrintTo(const row_case& c, std::ostream* os) { *os << c.name; }
};

class Rows : public testing::TestWithParam<row_case> {};

TEST_P(Rows, SecondaryOrderHasATolerance)
{
    const auto& c = GetParam();
    word_page words;
    const auto a = line_of(words, c.a, c.flat);
    const auto b = line_of(words, c.b, c.flat);
    EXPECT_EQ(a->secondaryCmp(b.get()), c.cmp);
}

// Size 10 unless given: boxes from 9.5 above to 3.5 below the baseline.
INSTANTIATE_TEST_SUITE_P(
    Lines, Rows,
    testing::Values(
        row_case{"same_baseline", {"abc", 72, 100}, {"def", 200, 100}, false, 0},
        // Boxes overlap by 9 / 13 only, baselines within 0.5 x size.
        row_case{"baselines_4_apart", {"abc", 72, 100}, {"def", 200, 104}, false, 0},
        row_case{"baselines_6_apart", {"abc", 72, 100}, {"def", 200, 106}, false, -1},
        row_case{"baselines_6_apart_the_other_way", {"abc", 72, 106}, {"def", 200, 100}, false, 1},
        row_case{"small_word_within_a_large_one", {"Big", 72, 100, 20}, {"s", 200, 96, 8}, false, 0},
        row_case{"half_size_line_below", {"Big", 72, 100, 20}, {"small", 200, 112}, false, -1},
        // Without overlap: a larger line whose first word is longer lends
        // its size to the baseline tolerance (0.5 x 13 > 6.2 > 0.5 x 10).
        row_case{"larger_long_word_widens_the_tolerance", {"a", 72, 100}, {"Long", 200, 106.2, 13}, true, 0},
        row_case{"larger_single_character_does_not", {"a", 72, 100}, {"L", 200, 106.2, 13}, true, -1},
        row_case{"rotated_lines_overlapping", {"abc", 100, 500, 10, 1}, {"def", 200, 500.4, 10, 1}, false, 0},
        row_case{"rotated_lines_right_one_first", {"abc", 100, 500, 10, 1}, {"def", 100, 488, 10, 1}, false, -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

std::vector<std::string> texts_of(const std::vector<TextLine*>& lines)
{
    std::vector<std::string> texts;
    for (const auto* l : lines)
        texts.push_back(text_of(*l->words));
    return texts;
}

TEST(LineOrder, RowsThenAlongTheRow)
{
    word_page words;
    std::vector<std::unique_ptr<TextLine>> owned;
    owned.push_back(line_of(words, {"c", 300, 100.3}));
    owned.push_back(line_of(words, {"d", 72, 112}));
    owned.push_back(line_of(words, {"a", 72, 100}));
    owned.push_back(line_of(words, {"b", 150, 99.8}));
    std::vector<TextLine*> lines;
    for (const auto& l : owned)
        lines.push_back(l.get());
    std::stable_sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return TextLine::cmpYX(a, b) < 0; });
    EXPECT_EQ(texts_of(lines), (std::vector<std::string>{"a", "b", "c", "d"}));
    std::stable_sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return TextLine::cmpXY(a, b) < 0; });
    EXPECT_EQ(texts_of(lines), (std::vector<std::string>{"a", "d", "b", "c"}));
}

TEST(LineOrder, CellLinesByTableThenCellThenRow)
{
    word_page words;
    std::vector<std::unique_ptr<TextLine>> owned;
    owned.push_back(line_of(words, {"t2c1", 72, 100}, false, 20001));
    owned.push_back(line_of(words, {"t1c2_lower", 72, 120}, false, 10002));
    owned.push_back(line_of(words, {"t1c1_taken", 300, 100}, false, -10001));
    owned.push_back(line_of(words, {"free", 72, 150}, false, 0));
    owned.push_back(line_of(words, {"t1c2_upper", 72, 100}, false, 10002));
    std::vector<TextLine*> lines;
    for (const auto& l : owned)
        lines.push_back(l.get());
    std::stable_sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return TextLine::cmpCellYX(a, b) < 0; });
    EXPECT_EQ(texts_of(lines),
              (std::vector<std::string>{"free", "t1c1_taken", "t1c2_upper", "t1c2_lower", "t2c1"}));
}

TEST(LineOrder, AverageSizeWeighsWordsByCharacters)
{
    word_page words;
    TextLine line(nullptr, 0, 100);
    line.addWord(words.make({"abc", 72, 100, 10}).release());
    line.addWord(words.make({"d", 90, 100, 14}).release());
    line.addWord(words.make({"ef", 100, 100, 0}).release());  // no size: counts as 0
    EXPECT_DOUBLE_EQ(line.getAvgFontSize(), (3 * 10 + 14) / 6.0);
    EXPECT_EQ(TextLine(nullptr, 0, 100).getAvgFontSize(), 0);
}

}  // namespace
