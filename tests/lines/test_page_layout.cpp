// Page layout of made words: blocks, their order, text columns across
// blocks, flows, rotations and the dominant direction.
#include "lines_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace lines_test;
using Texts = std::vector<std::string>;

constexpr double kSize = 10;
constexpr double kWordGap = 3;  // points between the words of a line
constexpr double kLeading = 12; // points between baselines

// The words of one line from x on baseline base.
std::vector<word_desc> line_of(const Texts& words, double x, double base, double size = kSize)
{
    std::vector<word_desc> line;
    for (const auto& text : words) {
        // The first word starts at x. Each later word is placed from the word pushed just before
        // it, plus kWordGap, so the texts run left to right in the order given.
        const double at = line.empty() ? x : after(line.back(), kWordGap);
        line.push_back({text, at, base, size});
    }
    return line;
}

// Every pooled word went into the layout.
void expect_pools_emptied(const pdfr::TextPage& page)
{
    // Checks each pool's whole index range from minBaseIdx to maxBaseIdx inclusive. Any non-null
    // entry is a word the layout left behind.
    for (const auto& pool : page.collector().pools)
        for (int idx = pool->minBaseIdx; idx <= pool->maxBaseIdx; ++idx)
            EXPECT_EQ(pool->getPool(idx), nullptr);
}

// Lines of words, one below the other.
void add_lines(word_page& page, const std::vector<Texts>& lines, double x, double base, double size = kSize,
               double leading = kLeading)
{
    // A larger base is lower on the page. With the defaults, four lines from 100 sit on baselines
    // 100, 112, 124 and 136.
    for (const auto& words : lines) {
        page.add_all(line_of(words, x, base, size));
        base += leading;
    }
}

// Four lines here against three on the right. Placed at x 72 and 330, they make two columns, with
// the right one a line shorter.
const std::vector<Texts> kLeftColumn{{"Rivers", "run", "down"}, {"to", "the", "sea"}, {"and", "the", "sea"},
                                     {"is", "never", "full"}};
const std::vector<Texts> kRightColumn{{"Winds", "blow", "south"}, {"and", "turn", "north"},
                                      {"round", "and", "round"}};

// A single paragraph gives one block and one flow, with rotation 0 read left to right. Every word
// leaves its pool.
TEST(PageLayout, ParagraphIsOneBlockWithItsLinesInOrder)
{
    word_page words;
    add_lines(words, kLeftColumn, 72, 100);
    const auto& page = words.layout();

    ASSERT_EQ(page.nBlocks, 1);
    EXPECT_EQ(block_texts(page),
              (std::vector<Texts>{{"Rivers run down", "to the sea", "and the sea", "is never full"}}));
    EXPECT_EQ(page.blocks[0]->nLines, 4);
    EXPECT_EQ(flow_texts(page).size(), 1u);
    EXPECT_EQ(page.primaryRot, 0);
    EXPECT_TRUE(page.primaryLR);
    expect_pools_emptied(words.page());
}

TEST(PageLayout, WordsDrawnOutOfOrderStillReadInOrder)
{
    word_page words;
    // The lines bottom first, each line's words right to left.
    std::vector<word_desc> drawn;
    double base = 100;
    for (const auto& line : kLeftColumn) {
        auto lineWords = line_of(line, 72, base);
        // Inserting each line reversed at the front puts the bottom line first and, within every
        // line, the rightmost word first. The layout must undo both.
        drawn.insert(drawn.begin(), lineWords.rbegin(), lineWords.rend());
        base += kLeading;
    }
    words.add_all(drawn);
    const auto& page = words.layout();
    EXPECT_EQ(block_texts(page),
              (std::vector<Texts>{{"Rivers run down", "to the sea", "and the sea", "is never full"}}));
}

TEST(PageLayout, TwoColumnsAreTwoBlocksInTwoFlows)
{
    word_page words;
    add_lines(words, kLeftColumn, 72, 100);
    add_lines(words, kRightColumn, 330, 100);
    const auto& page = words.layout();

    ASSERT_EQ(page.nBlocks, 2);
    const Texts left{"Rivers run down", "to the sea", "and the sea", "is never full"};
    const Texts right{"Winds blow south", "and turn north", "round and round"};
    EXPECT_EQ(block_texts(page), (std::vector<Texts>{left, right}));
    EXPECT_EQ(flow_texts(page), (std::vector<Texts>{left, right}));

    // The right block's text columns start past the left block's.
    const auto& l = *page.blocks[0];
    const auto& r = *page.blocks[1];
    EXPECT_GT(l.nColumns, 0);
    EXPECT_GT(r.col, l.col + l.nColumns);
    EXPECT_EQ(r.lines->col.front(), r.col);
    // Each block's free range stops at the other one.
    EXPECT_DOUBLE_EQ(l.priMax, r.xMin);
    EXPECT_DOUBLE_EQ(r.priMin, l.xMax);
}

TEST(PageLayout, HeadingOverTwoColumnsLeadsOneFlowThroughBoth)
{
    word_page words;
    // A 16-point heading at baseline 70 sits above both columns. It makes a third block, and one
    // flow runs heading, left column, right column.
    words.add_all(line_of({"Ecclesiastes", "one"}, 72, 70, 16));
    add_lines(words, kLeftColumn, 72, 100);
    add_lines(words, kRightColumn, 330, 100);
    const auto& page = words.layout();

    ASSERT_EQ(page.nBlocks, 3);
    EXPECT_EQ(flow_texts(page), (std::vector<Texts>{{"Ecclesiastes one", "Rivers run down", "to the sea",
                                                     "and the sea", "is never full", "Winds blow south",
                                                     "and turn north", "round and round"}}));
}

struct flow_case {
    const char* name;
    // The paragraph above always uses kSize. Only this size changes between the cases.
    double lowerSize;     // size of the block under a 10-point paragraph
    std::size_t flows;
    friend void PrintTo(const flow_case& c, std::ostream* os) { *os << c.name; }
};

class BlockUnderParagraph : public testing::TestWithParam<flow_case> {};

TEST_P(BlockUnderParagraph, ContinuesTheFlowOnlyWithNoLargerText)
{
    const auto& c = GetParam();
    word_page words;
    add_lines(words, {{"small", "print", "here"}, {"and", "more", "here"}}, 72, 100);
    // Its own block: more than a line space below, in another size.
    words.add_all(line_of({"Next", "part"}, 72, 100 + kLeading + 2.5 * kSize, c.lowerSize));
    const auto& page = words.layout();
    ASSERT_EQ(page.nBlocks, 2);
    EXPECT_EQ(flow_texts(page).size(), c.flows);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockUnderParagraph,
                         testing::Values(flow_case{"smaller", 8, 1}, flow_case{"larger", 14, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PageLayout, AlignedGridWithWideGapsMakesOneBlockPerColumn)
{
    word_page words;
    const std::vector<double> columns{72, 200, 328};
    for (int row = 0; row < 3; ++row)
        for (std::size_t col = 0; col < columns.size(); ++col)
            words.add({std::to_string((row + 1) * 100 + static_cast<int>(col)), columns[col], 100.0 + row * 14});
    const auto& page = words.layout();

    // The grid is read column by column: each block holds one column's three numbers, top to
    // bottom.
    EXPECT_EQ(block_texts(page),
              (std::vector<Texts>{{"100", "200", "300"}, {"101", "201", "301"}, {"102", "202", "302"}}));
    ASSERT_EQ(page.nBlocks, 3);
    for (int i = 1; i < page.nBlocks; ++i) {
        const auto& before = *page.blocks[static_cast<std::size_t>(i - 1)];
        // Between neighbouring blocks, the column numbering skips 3 past the end of the previous
        // block.
        EXPECT_EQ(page.blocks[static_cast<std::size_t>(i)]->col, before.col + before.nColumns + 3) << i;
    }
    EXPECT_EQ(flow_texts(page).size(), 3u);
}

TEST(PageLayout, RotatedWordsMakeBlocksOfTheirOwn)
{
    word_page words;
    add_lines(words, kLeftColumn, 72, 100);
    // Top to bottom along the right margin: lines go from right to left.
    words.add_all({{"Vertical", 100, 500, kSize, 1}, {"text", 145, 500, kSize, 1}});
    words.add_all({{"goes", 100, 488, kSize, 1}, {"down", 125, 488, kSize, 1}});
    const auto& page = words.layout();

    // The horizontal paragraph holds more characters, so rotation 0 stays primary.
    EXPECT_EQ(page.primaryRot, 0);
    ASSERT_EQ(page.nBlocks, 2);
    // Which of the two blocks comes first is not checked, so the rotated one is picked by its
    // rotation.
    const pdfr::TextBlock* rotated = page.blocks[0]->rot == 1 ? page.blocks[0] : page.blocks[1];
    EXPECT_EQ(rotated->rot, 1);
    EXPECT_EQ(line_texts(*rotated), (Texts{"Vertical text", "goes down"}));
}

TEST(PageLayout, RotationWithMostCharactersIsPrimary)
{
    word_page words;
    // Twelve characters at rotation 1 outweigh the five of "short" at rotation 0.
    words.add_all({{"Vertical", 100, 500, kSize, 1}, {"text", 145, 500, kSize, 1}});
    words.add_all(line_of({"short"}, 72, 100));
    const auto& page = words.layout();
    EXPECT_EQ(page.primaryRot, 1);
}

struct direction_case {
    const char* name;
    Texts words;
    bool leftToRight;
    friend void PrintTo(const direction_case& c, std::ostream* os) { *os << c.name; }
};

class Direction : public testing::TestWithParam<direction_case> {};

TEST_P(Direction, LettersOfEachDirectionAreCounted)
{
    const auto& c = GetParam();
    word_page words;
    words.add_all(line_of(c.words, 72, 100));
    EXPECT_EQ(words.layout().primaryLR, c.leftToRight);
}

// Only letters of each direction are counted. For example, "ab" against two Hebrew letters is a
// tie and reads left to right. Greek and Cyrillic (six letters) outweigh four Hebrew ones.
INSTANTIATE_TEST_SUITE_P(
    Scripts, Direction,
    testing::Values(direction_case{"latin", {"hello", "world"}, true},
                    direction_case{"hebrew", {"שלום", "עולם", "ok"}, false},
                    direction_case{"arabic", {"سلام", "a"}, false},
                    direction_case{"presentation_forms", {"ﺳﻼﻡ", "a"}, false},
                    direction_case{"greek_and_cyrillic", {"αβγ", "мир", "שלום"}, true},
                    direction_case{"arabic_digits_are_no_letters", {"١٢٣٤٥", "a"}, true},
                    direction_case{"a_tie_reads_left_to_right", {"ab", "של"}, true},
                    direction_case{"no_letters", {"123", "+-"}, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A crowded page of all rotations, sizes, overlaps and copies, laid out
// with the processor's stacks: every block is in exactly one flow, every
// line is well formed, and no pool keeps a word.
TEST(PageLayout, CrowdedPageKeepsItsStructure)
{
    // The fixed seed makes the same crowded page on every run.
    pdfr::pdf_uline_processor processor(true);
    word_page words(pdfr::shared_layout_profile(), &processor);
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> along(0, kPageWidth - 50);
    std::uniform_int_distribution<int> row(0, 60);
    std::uniform_int_distribution<int> pick(0, 99);
    const std::vector<std::string> texts{"a", "1", "12.50", "word", "longer-", "x", "total", "7"};
    const std::vector<double> sizes{6, 8, 10, 10, 12, 30};
    for (int i = 0; i < 1500; ++i) {
        // Baselines are one of 61 rows, 12 apart from 40, each shifted by up to 1.98 points. Size
        // 10 is listed twice, so it is drawn twice as often. Rotation is 0 for 85 of 100 picks;
        // otherwise pick % 4 gives 0 to 3.
        word_desc word{texts[static_cast<std::size_t>(pick(random)) % texts.size()], along(random),
                       40 + 12.0 * row(random) + pick(random) / 50.0,
                       sizes[static_cast<std::size_t>(pick(random)) % sizes.size()], pick(random) < 85 ? 0 : pick(random) % 4};
        words.add(word);
        // About one word in ten is added a second time at the same place.
        if (pick(random) < 10)
            words.add(word);  // drawn twice
    }
    const auto& page = words.layout();

    ASSERT_GT(page.nBlocks, 0);
    EXPECT_EQ(static_cast<std::size_t>(page.nBlocks), page.blocks.size());
    std::set<const pdfr::TextBlock*> inFlows;
    // insert() returns false for a block seen before, so any block in two flows fails here.
    for (const pdfr::TextFlow* flow = page.flows; flow != nullptr; flow = flow->next)
        for (const pdfr::TextBlock* blk = flow->blocks; blk != nullptr; blk = blk->next)
            EXPECT_TRUE(inFlows.insert(blk).second);
    // Equal sets mean the flows hold exactly the page's blocks: none missing, none extra.
    EXPECT_EQ(inFlows, std::set<const pdfr::TextBlock*>(page.blocks.begin(), page.blocks.end()));

    for (const pdfr::TextBlock* blk : page.blocks) {
        ASSERT_NE(blk->lines, nullptr);
        int lines = 0;
        int chars = 0;
        for (const pdfr::TextLine* line = blk->lines; line != nullptr; line = line->next) {
            ++lines;
            chars += line->len;
            ASSERT_NE(line->words, nullptr);
            EXPECT_EQ(line->rot, blk->rot);
            // Both per-character vectors hold len + 1 entries for each line.
            EXPECT_EQ(line->edge.size(), static_cast<std::size_t>(line->len) + 1);
            ASSERT_EQ(line->col.size(), static_cast<std::size_t>(line->len) + 1);
            EXPECT_TRUE(std::is_sorted(line->col.begin(), line->col.end()));
            // A line's column numbers stay within its block's range, from col to col + nColumns.
            EXPECT_GE(line->col.front(), blk->col);
            EXPECT_LE(line->col.back() - blk->col, blk->nColumns);
        }
        // The block's stored line and character counts must match what its line chain holds.
        EXPECT_EQ(lines, blk->nLines);
        EXPECT_EQ(chars, blk->charCount);
    }
    expect_pools_emptied(words.page());
}

TEST(PageLayout, RawOrderIsNotLaidOut)
{
    const pdfr::page_context context(pdfr::shared_layout_profile());
    pdfr::TextPage page(true, context);
    // Even after coalesce(), this page keeps the defaults: rotation 0, left to right, no blocks
    // and no flows.
    page.coalesce();
    EXPECT_EQ(page.layout().primaryRot, 0);
    EXPECT_TRUE(page.layout().primaryLR);
    EXPECT_EQ(page.layout().nBlocks, 0);
    EXPECT_EQ(page.layout().flows, nullptr);
}

TEST(PageLayout, EmptyPageHasNoBlocksOrFlows)
{
    word_page words;
    const auto& page = words.layout();
    // With no words, layout gives no blocks and an empty flow list.
    EXPECT_EQ(page.nBlocks, 0);
    EXPECT_TRUE(page.blocks.empty());
    EXPECT_EQ(page.flows, nullptr);
}

// One page object serves page after page: clearing it frees every record
// of the last page (a dropped duplicate too), and the next page is laid
// out from its own words alone.
TEST(PageLayout, ClearedPageFreesItsRecordsAndStartsAfresh)
{
    word_page words;
    add_lines(words, kLeftColumn, 72, 100);
    // The duplicate of the first word still leaves one block, but it adds to the records that
    // clear() must free.
    words.add({"Rivers", 72, 100});  // drawn twice
    EXPECT_EQ(block_texts(words.layout()).size(), 1u);
    EXPECT_GT(words.page().recordCount(), 0u);

    words.page().clear();
    // After clear(), no records remain and the layout is reset.
    EXPECT_EQ(words.page().recordCount(), 0u);
    EXPECT_EQ(words.page().layout().nBlocks, 0);
    EXPECT_EQ(words.page().layout().flows, nullptr);

    // The next page is the right column alone. Nothing of the left column or its duplicate shows
    // up.
    add_lines(words, kRightColumn, 330, 100);
    EXPECT_EQ(block_texts(words.layout()),
              (std::vector<Texts>{{"Winds blow south", "and turn north", "round and round"}}));
}

}  // namespace
