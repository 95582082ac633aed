// Orders of lines: one row despite small baseline differences, rows by
// baseline otherwise, and lines of ruled cells by table, cell and row.
#include "lines_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lines_test;
using pdfr::TextLine;

// A line of one made word, both kept by `words`. A flat word's box is only
// 5 points high, above its baseline, so boxes of neighbouring rows hardly
// overlap.
TextLine* line_of(word_page& words, const word_desc& desc, bool flat = false, int cellId = 0)
{
    pdfr::TextWord* word = words.loose_word(desc);
    if (flat) {
        word->yMin = desc.base - 5;
        word->yMax = desc.base;
    }
    TextLine* line = words.loose_line(desc.rot, desc.base);
    line->addWord(word);
    line->cellId = cellId;
    return line;
}

struct row_case {
    const char* name;
    word_desc a, b;
    bool flat;
    int cmp;  // a->secondaryCmp(b)
    friend void PrintTo(const row_case& c, std::ostream* os) { *os << c.name; }
};

class Rows : public testing::TestWithParam<row_case> {};

TEST_P(Rows, SecondaryOrderHasATolerance)
{
    const auto& c = GetParam();
    word_page words;
    const TextLine* a = line_of(words, c.a, c.flat);
    const TextLine* b = line_of(words, c.b, c.flat);
    EXPECT_EQ(a->secondaryCmp(b), c.cmp);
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
    std::vector<TextLine*> lines{line_of(words, {"c", 300, 100.3}), line_of(words, {"d", 72, 112}),
                                 line_of(words, {"a", 72, 100}), line_of(words, {"b", 150, 99.8})};
    std::stable_sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return TextLine::cmpYX(a, b) < 0; });
    EXPECT_EQ(texts_of(lines), (std::vector<std::string>{"a", "b", "c", "d"}));
    std::stable_sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return TextLine::cmpXY(a, b) < 0; });
    EXPECT_EQ(texts_of(lines), (std::vector<std::string>{"a", "d", "b", "c"}));
}

TEST(LineOrder, CellLinesByTableThenCellThenRow)
{
    word_page words;
    std::vector<TextLine*> lines{line_of(words, {"t2c1", 72, 100}, false, 20001),
                                 line_of(words, {"t1c2_lower", 72, 120}, false, 10002),
                                 line_of(words, {"t1c1_taken", 300, 100}, false, -10001),
                                 line_of(words, {"free", 72, 150}, false, 0),
                                 line_of(words, {"t1c2_upper", 72, 100}, false, 10002)};
    std::stable_sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return TextLine::cmpCellYX(a, b) < 0; });
    EXPECT_EQ(texts_of(lines),
              (std::vector<std::string>{"free", "t1c1_taken", "t1c2_upper", "t1c2_lower", "t2c1"}));
}

TEST(LineOrder, AverageSizeWeighsWordsByCharacters)
{
    word_page words;
    TextLine line(nullptr, 0, 100);
    line.addWord(words.loose_word({"abc", 72, 100, 10}));
    line.addWord(words.loose_word({"d", 90, 100, 14}));
    line.addWord(words.loose_word({"ef", 100, 100, 0}));  // no size: counts as 0
    EXPECT_DOUBLE_EQ(line.getAvgFontSize(), (3 * 10 + 14) / 6.0);
    EXPECT_EQ(TextLine(nullptr, 0, 100).getAvgFontSize(), 0);
}

}  // namespace
