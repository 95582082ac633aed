// Ruled cells and stacks of aligned words: what the ruling-line processor's
// tables change in the layout, and that nothing changes without them.
#include "lines_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lines_test;
using pdfr::pdf_uline_processor;
using Texts = std::vector<std::string>;

enum class rules { none, without_tables, with_tables };

std::ostream& operator<<(std::ostream& os, rules r)
{
    return os << (r == rules::none ? "no processor" : (r == rules::without_tables ? "no tables" : "tables"));
}

// The processor as a conversion would have it, or none.
std::unique_ptr<pdf_uline_processor> make_processor(rules r)
{
    if (r == rules::none)
        return nullptr;
    return std::make_unique<pdf_uline_processor>(r == rules::with_tables);
}

// ---- ruled cells ---------------------------------------------------------

// Two rows of two cells: x from 96 to 192 and 192 to 288 points, y from
// 96 to 144 and 144 to 192 (raster pixels 200 to 600 and 200 to 400).
constexpr double kTableX = 200, kTableY = 200, kCellW = 200, kCellH = 100;  // pixels

struct cell_case {
    rules setup;
    bool table;
    Texts lines;
    int leftCell, rightCell;
};

class RuledCells : public testing::TestWithParam<cell_case> {};

TEST_P(RuledCells, WordsOfTwoCellsNeverShareALine)
{
    const auto& c = GetParam();
    auto processor = make_processor(c.setup);
    if (c.table)
        rule_table(*processor, kTableX, kTableY, kCellW, kCellH, 2, 2);
    word_page words(pdfr::shared_layout_profile(), processor.get());
    // 5 points apart on one baseline, either side of the rule at x = 192.
    words.add_all({{"abcd", 170, 125}, {"efgh", 195, 125}});
    const auto& page = words.layout();

    ASSERT_EQ(page.nBlocks, 1);
    EXPECT_EQ(line_texts(*page.blocks[0]), c.lines);
    EXPECT_EQ(laid_word(page, "abcd")->cellId, c.leftCell);
    EXPECT_EQ(laid_word(page, "efgh")->cellId, c.rightCell);
    EXPECT_EQ(page.blocks[0]->lines->cellId, c.leftCell);
}

INSTANTIATE_TEST_SUITE_P(
    Setups, RuledCells,
    testing::Values(cell_case{rules::with_tables, true, {"abcd", "efgh"}, 10000, 10001},
                    cell_case{rules::with_tables, false, {"abcd efgh"}, 0, 0},
                    cell_case{rules::without_tables, true, {"abcd efgh"}, 0, 0},
                    cell_case{rules::none, false, {"abcd efgh"}, 0, 0}));

// ---- stacks inside a ruled cell -----------------------------------------------

// Two words of two different stacks on one baseline (the heads and the
// thousands of a right-aligned column, or two columns of numbers): a
// thousands group one blank after its head is one line with it anywhere;
// other words of different stacks share a line inside a ruled cell unless
// a gap clearly wider than a blank lies between them, and never elsewhere.
TEST(RuledCells, WordsOfTwoStacksShareALineOnlyAcrossABlank)
{
    struct stack_case {
        const char* name;
        bool table;
        const char* second;
        double gap;  // points, size 10 (a blank: 2.5)
        Texts lines;
    };
    const stack_case cases[] = {
        {"thousands in a ruled cell", true, "000", 3.6, {"10 000"}},
        {"thousands outside any table", false, "000", 3.6, {"10 000"}},
        {"two numbers in a ruled cell, a blank apart", true, "880", 3.6, {"10 880"}},
        {"two numbers outside any table, a blank apart", false, "880", 3.6, {"10", "880"}},
        {"two numbers in a ruled cell, three blanks apart", true, "880", 7.5, {"10", "880"}},
        {"thousands three blanks apart", false, "000", 7.5, {"10", "000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf_uline_processor processor(true);
        if (c.table)
            rule_table(processor, kTableX, kTableY, kCellW, kCellH, 2, 2);
        word_page words(pdfr::shared_layout_profile(), &processor);
        const word_desc head{"10", 110, 125};
        words.add(head)->groupMark = 1;
        words.add({c.second, after(head, c.gap), 125})->groupMark = 2;
        const auto& page = words.layout();
        Texts lines;
        for (const pdfr::TextBlock* blk : page.blocks)
            for (const auto& t : line_texts(*blk))
                lines.push_back(t);
        EXPECT_EQ(lines, c.lines);
    }
}

// ---- words across a cell edge ----------------------------------------------

// The table of RuledCells with a third row, its middle rule drawn down
// all rows or only down the lower two (the upper row is then one cell
// across both columns, as a heading over two columns is). A word drawn in
// two pieces that touch at x = 192, on the upper row: across an edge that
// no rule draws it stays whole, in the cell holding most of it; across a
// drawn rule the pieces are the texts of two cells.
struct edge_case {
    const char* name;
    bool rule_through_upper_row;
    Texts lines;
    friend void PrintTo(const edge_case& c, std::ostream* os) { *os << c.name; }
};

class WordAcrossACellEdge : public testing::TestWithParam<edge_case> {};

TEST_P(WordAcrossACellEdge, StaysWholeUnlessARuleIsDrawnThere)
{
    const auto& c = GetParam();
    pdf_uline_processor processor(true);
    auto stroke = [] {
        auto s = std::make_unique<pdfr::pending_stroke>();
        s->clip_x_max = 100000;
        s->clip_y_max = 100000;
        return s;
    };
    constexpr int kRows = 3;
    for (int r = 0; r <= kRows; ++r)
        processor.set_line(kTableX, kTableX + 2 * kCellW, kTableY + r * kCellH, kTableY + r * kCellH, stroke());
    processor.set_line(kTableX, kTableX, kTableY, kTableY + kRows * kCellH, stroke());
    processor.set_line(kTableX + 2 * kCellW, kTableX + 2 * kCellW, kTableY, kTableY + kRows * kCellH, stroke());
    processor.set_line(kTableX + kCellW, kTableX + kCellW, c.rule_through_upper_row ? kTableY : kTableY + kCellH,
                       kTableY + kRows * kCellH, stroke());
    processor.tableBuilding();
    ASSERT_EQ(processor.reg_items().size(), 1u);
    ASSERT_EQ(processor.reg_items()[0].cells.size(), 6u);

    word_page words(pdfr::shared_layout_profile(), &processor);
    // "THRES" from 162 to 187, "HOLD" from 187 to 207 (5 points a letter).
    words.add_all({{"THRES", 167, 125}, {"HOLD", 192, 125}});
    const auto& page = words.layout();
    Texts lines;
    for (const pdfr::TextBlock* blk : page.blocks)
        for (const auto& t : line_texts(*blk))
            lines.push_back(t);
    EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Edges, WordAcrossACellEdge,
                         testing::Values(edge_case{"no_rule_drawn_there", false, {"THRESHOLD"}},
                                         edge_case{"a_rule_drawn_there", true, {"THRES", "HOLD"}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- stacks --------------------------------------------------------------

struct stack_case {
    const char* name;
    std::vector<word_desc> words;
    // Texts of words that share one non-zero mark, and of unmarked words.
    Texts marked;
    Texts unmarked;
    friend void PrintTo(const stack_case& c, std::ostream* os) { *os << c.name; }
};

class Stacks : public testing::TestWithParam<stack_case> {};

TEST_P(Stacks, LeftAlignedWordsShareAMark)
{
    const auto& c = GetParam();
    pdf_uline_processor processor(true);
    word_page words(pdfr::shared_layout_profile(), &processor);
    words.add_all(c.words);
    const auto& page = words.layout();

    std::optional<int> mark;
    for (const auto& text : c.marked) {
        const auto* w = laid_word(page, text);
        ASSERT_NE(w, nullptr) << text;
        EXPECT_NE(w->groupMark, 0) << text;
        if (!mark)
            mark = w->groupMark;
        EXPECT_EQ(w->groupMark, *mark) << text;
    }
    for (const auto& text : c.unmarked) {
        const auto* w = laid_word(page, text);
        ASSERT_NE(w, nullptr) << text;
        EXPECT_EQ(w->groupMark, 0) << text;
    }
}

// Size 10: a stack continues over baseline gaps up to 40 points.
INSTANTIATE_TEST_SUITE_P(
    Columns, Stacks,
    testing::Values(
        stack_case{"four_numbers",
                   {{"1", 300, 100}, {"22", 300, 114}, {"333", 300, 128}, {"4444", 300, 142}},
                   {"1", "22", "333", "4444"},
                   {}},
        stack_case{"left_edges_within_a_tenth_of_a_point",
                   {{"1", 300, 100}, {"22", 300.04, 114}, {"333", 299.96, 128}, {"4444", 300, 142}},
                   {"1", "22", "333", "4444"},
                   {}},
        stack_case{"two_words_of_one_width_far_apart",
                   {{"ab", 72, 100}, {"cd", 72, 300}, {"x", 400, 500}, {"yy", 450, 600}},
                   {"ab", "cd"},
                   {"x", "yy"}},
        stack_case{"two_words_of_two_widths",
                   {{"ab", 72, 100}, {"cdef", 72, 300}, {"x", 400, 500}, {"yy", 450, 600}},
                   {},
                   {"ab", "cdef", "x", "yy"}},
        stack_case{"three_words_then_a_far_one",
                   {{"1", 300, 100}, {"22", 300, 114}, {"333", 300, 128}, {"4444", 300, 400}},
                   {},
                   {"1", "22", "333", "4444"}},
        stack_case{"four_words_then_a_far_one",
                   {{"1", 300, 100}, {"22", 300, 114}, {"333", 300, 128}, {"4444", 300, 142}, {"55555", 300, 400}},
                   {"1", "22", "333", "4444", "55555"},
                   {}},
        stack_case{"too_few_words_on_the_page",
                   {{"ab", 72, 100}, {"cd", 72, 300}, {"x", 400, 500}},
                   {},
                   {"ab", "cd", "x"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class NoTables : public testing::TestWithParam<rules> {};

TEST_P(NoTables, NoCellsAndNoMarks)
{
    auto processor = make_processor(GetParam());
    word_page words(pdfr::shared_layout_profile(), processor.get());
    words.add_all({{"1", 300, 100}, {"22", 300, 114}, {"333", 300, 128}, {"4444", 300, 142}});
    const auto& page = words.layout();
    ASSERT_EQ(laid_words(page).size(), 4u);
    for (const auto* w : laid_words(page)) {
        EXPECT_EQ(w->cellId, 0) << text_of(*w);
        EXPECT_EQ(w->groupMark, 0) << text_of(*w);
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, NoTables, testing::Values(rules::none, rules::without_tables));

// ---- a grid of two close columns -------------------------------------------

struct grid_case {
    rules setup;
    Texts lines;
    std::vector<int> firstColumns;  // of the lines, in reading order
};

class CloseColumns : public testing::TestWithParam<grid_case> {};

TEST_P(CloseColumns, StacksKeepTheColumnsApart)
{
    const auto& c = GetParam();
    auto processor = make_processor(c.setup);
    word_page words(pdfr::shared_layout_profile(), processor.get());
    // Numbers from 72 to 82, codes from 87 to 97: 5 points apart.
    const Texts numbers{"10", "20", "30"};
    const Texts codes{"ab", "cd", "ef"};
    for (std::size_t row = 0; row < numbers.size(); ++row) {
        const double base = 100 + 14.0 * static_cast<double>(row);
        words.add({numbers[row], 72, base});
        words.add({codes[row], 87, base});
    }
    const auto& page = words.layout();
    ASSERT_EQ(page.nBlocks, 1);
    EXPECT_EQ(line_texts(*page.blocks[0]), c.lines);
    std::vector<int> columns;
    for (const pdfr::TextLine* l = page.blocks[0]->lines; l != nullptr; l = l->next)
        columns.push_back(l->col.front());
    EXPECT_EQ(columns, c.firstColumns);
}

// With tables each column is a stack: a code's line starts one column past
// the end of the number before it.
INSTANTIATE_TEST_SUITE_P(Setups, CloseColumns,
                         testing::Values(grid_case{rules::with_tables,
                                                   {"10", "ab", "20", "cd", "30", "ef"},
                                                   {0, 3, 0, 3, 0, 3}},
                                         grid_case{rules::without_tables, {"10 ab", "20 cd", "30 ef"}, {0, 0, 0}},
                                         grid_case{rules::none, {"10 ab", "20 cd", "30 ef"}, {0, 0, 0}}));

TEST(CloseColumns, WordsBesideABlockInMoreThanThreeRowsAreABlockOfTheirOwn)
{
    word_page words;
    for (int row = 0; row < 4; ++row) {
        words.add({"1" + std::to_string(row), 72, 100 + 14.0 * row});
        words.add({"c" + std::to_string(row), 87, 100 + 14.0 * row});
    }
    const auto& page = words.layout();
    EXPECT_EQ(block_texts(page), (std::vector<Texts>{{"10", "11", "12", "13"}, {"c0", "c1", "c2", "c3"}}));
}

// ---- header cells over the columns ------------------------------------------

// Two header cells of two words each on one baseline ("ab cd" from x = 98
// to 120.5, "ef gh" after it), above two stacks of numbers, the first from
// x = 109 to 119, the second from `column`: a gap of more than two and a
// half blanks (2.5 points each) with a column's edge in it parts the
// cells. A gap of one blank, or a header without columns below it, keeps
// the words on one line.
TEST(HeaderCells, AColumnEdgeInAWideGapPartsTheCells)
{
    struct header_case {
        const char* name;
        double gap;     // points from "cd" to "ef"
        double column;  // the second stack's left edge; 0: no stacks
        Texts header;
    };
    const header_case cases[] = {
        {"three blanks apart, a column's edge between", 8.5, 150, {"ab cd", "ef gh"}},
        {"three blanks apart, no columns below", 8.5, 0, {"ab cd ef gh"}},
        {"a blank apart, a column's edge between", 2.5, 124, {"ab cd ef gh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf_uline_processor processor(true);
        word_page words(pdfr::shared_layout_profile(), &processor);
        const word_desc ab{"ab", 98, 100};
        const word_desc cd{"cd", after(ab, 2.5), 100};
        const word_desc ef{"ef", after(cd, c.gap), 100};
        words.add_all({ab, cd, ef, {"gh", after(ef, 2.5), 100}});
        for (int row = 1; c.column > 0 && row <= 4; ++row) {
            words.add({"1" + std::to_string(row), 109, 100 + 14.0 * row});
            words.add({"2" + std::to_string(row), c.column, 100 + 14.0 * row});
        }
        const auto& page = words.layout();
        Texts header;
        for (const pdfr::TextBlock* blk : page.blocks)
            for (const auto& t : line_texts(*blk))
                if (t.front() >= 'a' && t.front() <= 'z')
                    header.push_back(t);
        EXPECT_EQ(header, c.header);
    }
}

// ---- stacks one blank apart ----------------------------------------------------

// Two stacks of six words side by side in a face whose blank is 0.6 x the
// size, under a header word over both ("ages"): "40" to "45" from x = 72
// to 82, and a word one blank (6 points) after each. Where the gap is one blank in every row, the two are one
// text ("40 yrs"); numbers one blank apart stay columns, and so do stacks
// whose gap is wider in some row (a column boundary shows there).
TEST(OneBlankApart, StacksOneBlankApartInEveryRowShareTheirLines)
{
    struct blank_case {
        const char* name;
        const char* first_head;  // the first row's first word
        const char* second;      // the second stack's words
        Texts first_row;
    };
    const blank_case cases[] = {
        {"a word one blank after a number in every row", "40", "yrs", {"40 yrs"}},
        {"numbers one blank apart in every row", "40", "12", {"40", "12"}},
        {"two blanks apart in the first row", "4", "yrs", {"4", "yrs"}},
    };
    constexpr double kBlank = 0.6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf_uline_processor processor(true);
        word_page words(pdfr::shared_layout_profile(), &processor);
        words.add({"ages", 72, 86})->spaceWidth = kBlank;
        for (int row = 0; row < 6; ++row) {
            const double base = 100 + 14.0 * row;
            words.add({row == 0 ? c.first_head : std::to_string(40 + row), 72, base})->spaceWidth = kBlank;
            words.add({c.second, 88, base})->spaceWidth = kBlank;
        }
        const auto& page = words.layout();
        Texts first_row;
        for (const pdfr::TextBlock* blk : page.blocks)
            for (const pdfr::TextLine* line = blk->lines; line != nullptr; line = line->next)
                if (line->base == 100)
                    first_row.push_back(text_of(*line));
        EXPECT_EQ(first_row, c.first_row);
    }
}

// ---- running text ------------------------------------------------------------

// A column of ragged-right prose: every line starts at x = 72 (a stack of
// left edges), and two lines far apart begin with the same words, so their
// second and third words start and end at the same places too (two words
// of one width, a stack by their agreeing edges). The line is still one
// line of text in every layout that marks stacks.
TEST(RunningText, LinesThatBeginAlikeStayWhole)
{
    const std::vector<std::vector<std::string>> rows = {
        {"normal", "procedure.", "To", "ensure"},  {"any", "failure", "of", "the"},
        {"system,", "safe", "flight", "is"},       {"the", "timeliness", "of", "a"},
        {"performing", "a", "procedure,", "the"},  {"changes", "to", "the", "law"},
        {"normal", "procedure.", "The", "FAA"},    {"additional", "software", "update"},
    };
    constexpr double kBlank = 0.25;  // x size: the face's blank
    constexpr double kGap = 2.5;     // points between the words of a line: one blank
    for (const bool word_layout : {false, true}) {
        SCOPED_TRACE(word_layout ? "word layout with tables" : "shared layout");
        pdf_uline_processor processor(true);
        word_page words(word_layout ? pdfr::word_layout_profile(true) : pdfr::shared_layout_profile(), &processor);
        Texts expected;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            // The two lines that begin alike are twelve lines apart.
            const double base = 100 + 12.0 * static_cast<double>(row < 6 ? row : row + 6);
            word_desc word{rows[row].front(), 72, base};
            std::string line = word.text;
            words.add(word)->spaceWidth = kBlank;
            for (std::size_t k = 1; k < rows[row].size(); ++k) {
                word = {rows[row][k], after(word, kGap), base};
                words.add(word)->spaceWidth = kBlank;
                line += " " + word.text;
            }
            expected.push_back(line);
        }
        const auto& page = words.layout();
        Texts lines;
        for (const auto& block : block_texts(page))
            lines.insert(lines.end(), block.begin(), block.end());
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }
}

struct follower_case {
    double gap;  // points from a number to the word after it
    Texts lines;
};

class Followers : public testing::TestWithParam<follower_case> {};

// Numbers and fruit are two stacks with marks of their own. A fruit less
// than a third of its size after its number takes the number's mark and
// joins its line; one further off stays on a line of its own.
TEST_P(Followers, CloseFollowerTakesTheMarkOfTheWordBeforeIt)
{
    const auto& c = GetParam();
    pdf_uline_processor processor(true);
    word_page words(pdfr::shared_layout_profile(), &processor);
    const Texts numbers{"1", "2", "3"};
    const Texts fruit{"kiwi", "figs", "plum"};
    for (std::size_t row = 0; row < numbers.size(); ++row) {
        const double base = 100 + 14.0 * static_cast<double>(row);
        const word_desc number{numbers[row], 72, base};
        words.add(number);
        words.add({fruit[row], after(number, c.gap), base});
    }
    const auto& page = words.layout();
    ASSERT_EQ(page.nBlocks, 1);
    EXPECT_EQ(line_texts(*page.blocks[0]), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Gaps, Followers,
                         testing::Values(follower_case{2.9, {"1 kiwi", "2 figs", "3 plum"}},
                                         follower_case{5, {"1", "kiwi", "2", "figs", "3", "plum"}}));

}  // namespace
