// Lines of made words: the baseline window, super- and subscripts, the
// baseline of a line led by one character, duplicates, spaces and merges,
// the line text and its text columns, texts drawn at one place.
#include "lines_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace lines_test;
using Texts = std::vector<std::string>;

// All line texts of the page, block by block.
Texts all_lines(const pdfr::TextLayout& page)
{
    Texts texts;
    for (const auto& blk : block_texts(page))
        texts.insert(texts.end(), blk.begin(), blk.end());
    return texts;
}

const pdfr::TextLine* only_line(const pdfr::TextLayout& page)
{
    if (page.nBlocks != 1 || page.blocks[0]->nLines != 1)
        return nullptr;
    return page.blocks[0]->lines;
}

struct window_case {
    double size;
    double drop;  // the second word's baseline below the first one's, points
    bool oneLine;
    friend void PrintTo(const window_case& c, std::ostream* os)
    {
        *os << c.size << " pt, " << c.drop << " pt lower";
    }
};

class BaselineWindow : public testing::TestWithParam<window_case> {};

// 0.7 x size up to 25 points, 0.49 x size above. A wide line below keeps
// all three words in one block, so only the line's own window decides.
TEST_P(BaselineWindow, FollowingWordJoinsWithinTheWindow)
{
    const auto& c = GetParam();
    word_page words;
    const word_desc first{"first", 72, 200, c.size};
    words.add(first);
    words.add({"second", after(first, 4), 200 + c.drop, c.size});
    words.add({"belowbelowbelow", 72, 200 + 1.45 * c.size, c.size});
    const Texts lines = all_lines(words.layout());
    if (c.oneLine)
        EXPECT_EQ(lines, (Texts{"first second", "belowbelowbelow"}));
    else
        EXPECT_EQ(lines, (Texts{"first", "second", "belowbelowbelow"}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BaselineWindow,
                         testing::Values(window_case{20, 13.9, true}, window_case{20, 14.1, false},
                                         window_case{30, 14.6, true}, window_case{30, 14.8, false},
                                         window_case{10, 6.9, true}, window_case{10, 7.1, false}));

struct script_case {
    const char* name;
    double firstSize;
    double secondSize;
    double rise;  // the second word's baseline above the first one's, the way the text stands
    double firstSup, firstSub, secondSup, secondSub;
};

class Scripts : public testing::TestWithParam<std::tuple<script_case, int>> {};

// Two words of a line in each rotation, the second's baseline `rise` points
// above the first one's as the text stands (up the page at rotation 0, to
// its right at 1, down it at 2, to its left at 3): the smaller word is
// raised or lowered by the distance of the baselines, whatever their tops.
// Words are made 0.95 x size above and 0.35 x size below their baseline.
TEST_P(Scripts, SmallerWordIsRaisedOrLoweredByTheDistanceOfTheBaselines)
{
    const auto& [c, rot] = GetParam();
    word_page words;
    constexpr double kBase = 300;
    const bool upIsLess = rot == 0 || rot == 3;
    const word_desc first{"x", rot < 2 ? 72.0 : 500.0, kBase, c.firstSize, rot};
    words.add(first);
    words.skip_bytes(4);  // a rise or a font change between the two
    const double along = after(first, 0.5) - first.at;
    words.add({"2", rot < 2 ? first.at + along : first.at - along, upIsLess ? kBase - c.rise : kBase + c.rise,
               c.secondSize, rot});
    const auto* line = only_line(words.layout());
    ASSERT_NE(line, nullptr);
    const pdfr::TextWord& w0 = *line->words;
    ASSERT_NE(w0.next, nullptr);
    const pdfr::TextWord& w1 = *w0.next;
    EXPECT_NEAR(w0.supOffset, c.firstSup, 1e-9);
    EXPECT_NEAR(w0.subOffset, c.firstSub, 1e-9);
    EXPECT_NEAR(w1.supOffset, c.secondSup, 1e-9);
    EXPECT_NEAR(w1.subOffset, c.secondSub, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Neighbours, Scripts,
    testing::Combine(
        testing::Values(
            script_case{"smaller_raised_word_is_superscript", 12, 8, 5, 0, 0, 5, 0},
            script_case{"smaller_lowered_word_is_subscript", 12, 8, -3, 0, 0, 0, 3},
            // An ordinal 6 points high raised 2 points beside 10-point text
            // reaches less high than its neighbour: still raised.
            script_case{"ordinal_raised_less_than_the_tops_apart_is_superscript", 10, 6, 2, 0, 0, 2, 0},
            script_case{"smaller_word_before_a_higher_one_is_subscript", 8, 12, 3, 0, 3, 0, 0},
            script_case{"smaller_word_before_a_lower_one_is_superscript", 8, 12, -5, 5, 0, 0, 0},
            script_case{"same_sizes_have_no_offsets", 10, 10, 3, 0, 0, 0, 0},
            script_case{"shift_of_at_most_0_7_pt_is_none", 12, 8, -0.5, 0, 0, 0, 0},
            script_case{"shift_of_the_smaller_size_is_none", 12, 8, 8.2, 0, 0, 0, 0}),
        testing::Values(0, 1, 2, 3)),
    [](const auto& param_info) {
        return std::string(std::get<0>(param_info.param).name) + "_rot" + std::to_string(std::get<1>(param_info.param));
    });

TEST(Scripts, WordAfterAScriptLeavesItsOffsets)
{
    word_page words;
    const word_desc x{"x", 72, 100, 12};
    const word_desc two{"2", after(x, 0.5), 95, 8};
    words.add(x);
    words.add(two);
    words.add({"y", after(two, 0.5), 100, 12});
    const auto* line = only_line(words.layout());
    ASSERT_NE(line, nullptr);
    const pdfr::TextWord& raised = *line->words->next;
    EXPECT_DOUBLE_EQ(raised.supOffset, 5);
    EXPECT_DOUBLE_EQ(raised.subOffset, 0);
    EXPECT_DOUBLE_EQ(raised.next->supOffset, 0);
    EXPECT_DOUBLE_EQ(raised.next->subOffset, 0);
}

struct lead_case {
    const char* first;
    const char* second;
    double lineBase;
    friend void PrintTo(const lead_case& c, std::ostream* os) { *os << c.first << " " << c.second; }
};

class LineBase : public testing::TestWithParam<lead_case> {};

TEST_P(LineBase, OneCharacterTakesTheBaselineOfALongerWord)
{
    const auto& c = GetParam();
    word_page words;
    const word_desc first{c.first, 72, 100};
    words.add(first);
    words.add({c.second, after(first, 4), 101});
    const auto* line = only_line(words.layout());
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->base, c.lineBase);
}

INSTANTIATE_TEST_SUITE_P(Leads, LineBase,
                         testing::Values(lead_case{"1", "Introduction", 101}, lead_case{"12", "Introduction", 100},
                                         lead_case{"1", "a", 100}));

struct duplicate_case {
    const char* name;
    double dx, dy;          // the copy's offset, points
    const char* copy;
    std::size_t words;      // words kept on the page
    friend void PrintTo(const duplicate_case& c, std::ostream* os) { *os << c.name; }
};

class Duplicates : public testing::TestWithParam<duplicate_case> {};

TEST_P(Duplicates, WordDrawnTwiceAtOnePlaceIsKeptOnce)
{
    const auto& c = GetParam();
    word_page words;
    const word_desc bold{"Bold", 72, 100};
    words.add(bold);
    words.add({c.copy, 72 + c.dx, 100 + c.dy});
    words.add({"text", after(bold, 3), 100});
    const auto& page = words.layout();
    EXPECT_EQ(laid_words(page).size(), c.words);
    if (c.words == 2) {
        EXPECT_EQ(all_lines(page), (Texts{"Bold text"}));
    }
}

// Within 0.1 x size along the line and 0.2 x size across it.
INSTANTIATE_TEST_SUITE_P(Copies, Duplicates,
                         testing::Values(duplicate_case{"same_place", 0, 0, "Bold", 2},
                                         duplicate_case{"nearly_same_place", 0.9, 1.9, "Bold", 2},
                                         duplicate_case{"other_characters", 0, 0, "Bolt", 3},
                                         duplicate_case{"further_along", 1.1, 0, "Bold", 3},
                                         duplicate_case{"further_down", 0, 2.1, "Bold", 3}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct spacing_case {
    const char* name;
    std::vector<word_desc> words;  // in content order
    bool contiguous;               // the words' content bytes follow each other
    const char* text;
    std::size_t words_kept;
    friend void PrintTo(const spacing_case& c, std::ostream* os) { *os << c.name; }
};

class Spacing : public testing::TestWithParam<spacing_case> {};

TEST_P(Spacing, GapsBecomeSpacesOrMerges)
{
    const auto& c = GetParam();
    word_page words;
    for (const auto& w : c.words) {
        words.add(w);
        if (!c.contiguous)
            words.skip_bytes(3);
    }
    const auto* line = only_line(words.layout());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(text_of(*line), c.text);
    std::size_t kept = 0;
    for (const pdfr::TextWord* w = line->words; w != nullptr; w = w->next)
        ++kept;
    EXPECT_EQ(kept, c.words_kept);
    EXPECT_EQ(static_cast<std::size_t>(line->len) + 1, line->edge.size());
}

// Letters 5 points wide (size 10); a space needs 1 point between words of
// more than one letter.
INSTANTIATE_TEST_SUITE_P(
    Gaps, Spacing,
    testing::Values(
        spacing_case{"gap_of_a_space", {{"foot", 72, 100}, {"ball", 93.5, 100}}, true, "foot ball", 2},
        spacing_case{"touching_parts_of_one_word", {{"foot", 72, 100}, {"ball", 92.5, 100}}, true, "football", 1},
        spacing_case{"touching_but_apart_in_the_content", {{"foot", 72, 100}, {"ball", 92.5, 100}}, false,
                     "football", 2},
        spacing_case{"touching_in_another_size",
                     {{"foot", 72, 100}, {"ball", 92.5, 100, 10.6}},
                     true,
                     "football",
                     2},
        // Letter-spaced capitals: the narrowest gap (2) sets the space at
        // 1.3 x 2 points.
        spacing_case{"letter_spaced_capitals",
                     {{"W", 72, 100}, {"O", 79, 100}, {"R", 86, 100}, {"D", 93, 100}, {"A", 103, 100},
                      {"B", 110, 100}},
                     true,
                     "WORD AB",
                     2},
        spacing_case{"letter_spaced_capitals_apart_in_the_content",
                     {{"W", 72, 100}, {"O", 79, 100}, {"R", 86, 100}, {"D", 93, 100}, {"A", 103, 100},
                      {"B", 110, 100}},
                     false,
                     "WORD AB",
                     6},
        // Glyphs drawn one by one, kerned 0.1 to 0.5 points apart: the
        // space never falls below the tight 1 point, so none comes between.
        spacing_case{"kerned_glyphs_of_a_number",
                     {{"$", 72, 100}, {"5", 77.1, 100}, {"1", 82.6, 100}, {".", 87.9, 100}, {"2", 93, 100},
                      {"4", 98.5, 100}},
                     true,
                     "$51.24",
                     1},
        spacing_case{"kerned_glyphs_apart_in_the_content",
                     {{"9", 72, 100}, {".", 77.1, 100}, {"6", 82.5, 100}, {"%", 87.6, 100}},
                     false,
                     "9.6%",
                     4},
        // Two single characters alone on their line: one gap says nothing
        // of letter spacing, a quarter of the size is a blank ("n =" in a
        // table's head); touching, they are one word.
        spacing_case{"two_single_characters_a_blank_apart", {{"n", 72, 100}, {"=", 79.5, 100}}, true, "n =", 2},
        spacing_case{"two_single_characters_touching", {{"n", 72, 100}, {"=", 77.5, 100}}, true, "n=", 1},
        // Truly letter-spaced: half the size between letters keeps them apart.
        spacing_case{"letter_spaced_title",
                     {{"T", 72, 100}, {"I", 82, 100}, {"T", 92, 100}, {"L", 102, 100}, {"E", 112, 100}},
                     true,
                     "T I T L E",
                     5}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(LineText, EdgesColumnsAndHyphen)
{
    word_page words;
    words.add_all({{"abc", 72, 100}, {"def-", 92, 100}});
    const auto* line = only_line(words.layout());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(text_of(*line), "abc def-");
    // The space sits at the first word's far edge.
    EXPECT_EQ(line->edge, (std::vector<double>{72, 77, 82, 87, 92, 97, 102, 107, 112}));
    EXPECT_EQ(line->col, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(line->convertedLen, 8);
    EXPECT_TRUE(line->hyphenated);
}

TEST(LineText, CharactersOutsideTheEncodingTakeNoColumn)
{
    word_page words;
    words.add({"aé€b", 72, 100});
    globalParams->setTextEncoding("Latin1");
    const auto* line = only_line(words.layout());
    ASSERT_NE(line, nullptr);
    // "€" has no Latin-1 byte.
    EXPECT_EQ(line->col, (std::vector<int>{0, 1, 2, 2, 3}));
    EXPECT_EQ(line->convertedLen, 3);
    EXPECT_FALSE(line->hyphenated);
}

TEST(TextColumns, LineStartsAtTheColumnOfTheCharacterAboveIt)
{
    word_page words;
    // "abc def" from 72 to 107; "xy" from 93, before the middle of "d"
    // (92 to 97), the fifth character.
    words.add_all({{"abc", 72, 100}, {"def", 92, 100}, {"xy", 93, 112}});
    const auto& page = words.layout();
    ASSERT_EQ(page.nBlocks, 1);
    const auto& blk = *page.blocks[0];
    ASSERT_EQ(line_texts(blk), (Texts{"abc def", "xy"}));
    EXPECT_EQ(blk.lines->col.front(), 0);
    EXPECT_EQ(blk.lines->next->col, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(blk.nColumns, 7);
}

TEST(TextColumns, LineBeforeTheMiddleOfTheFirstCharacterStartsWithIt)
{
    word_page words;
    words.add_all({{"abc", 72, 100}, {"xy", 70, 112}});
    const auto& page = words.layout();
    ASSERT_EQ(page.nBlocks, 1);
    const auto& blk = *page.blocks[0];
    for (const pdfr::TextLine* l = blk.lines; l != nullptr; l = l->next)
        EXPECT_EQ(l->col.front(), 0) << text_of(*l);
    EXPECT_EQ(blk.nColumns, 3);
}

// ---- texts drawn at one place ------------------------------------------------

struct one_place_case {
    const char* name;
    std::vector<word_desc> words;  // in content order, each its own string
    Texts lines;
    friend void PrintTo(const one_place_case& c, std::ostream* os) { *os << c.name; }
};

class OnePlace : public testing::TestWithParam<one_place_case> {};

TEST_P(OnePlace, EachDrawingKeepsItsLetters)
{
    word_page words;
    words.add_all(GetParam().words);
    EXPECT_EQ(all_lines(words.layout()), GetParam().lines);
}

// Glyphs 5 points wide at 10 points. Two texts of one size drawn glyph by
// glyph 2 points apart, the second ending past the first: each its own
// line. A lowered script of another size, drawn after the line's next
// word, that the stop after it touches is no other text: it stays in the
// line.
INSTANTIATE_TEST_SUITE_P(
    Drawings, OnePlace,
    testing::Values(one_place_case{"two_texts",
                                   {{"a", 72, 100}, {"b", 77, 100}, {"c", 82, 100},
                                    {"x", 74, 100}, {"y", 79, 100}, {"z", 84, 100}},
                                   {"abc", "xyz"}},
                    one_place_case{"script_under_a_stop",
                                   {{"Nj", 72, 100}, {".", 84, 100}, {"Fvm", 95, 100}, {"R", 82, 102, 6}},
                                   {"NjR. Fvm"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
