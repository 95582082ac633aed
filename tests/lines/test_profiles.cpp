// The layouts side by side: every difference of the word processor's
// layout from the shared one in collecting characters, building lines and
// spreading stack marks, one row each, on hand-made words.
#include "lines_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lines_test;

// What a page looks like after the layout: its lines (" | " between them)
// or its collected words.
using scenario = std::function<std::string(word_page&)>;

// Flattens every block into one string, so a break between blocks and a break between lines inside
// a block both show as " | ".
std::string laid_lines(word_page& page)
{
    std::string out;
    for (const auto& block : block_texts(page.layout()))
        for (const auto& line : block)
            out += (out.empty() ? "" : " | ") + line;
    return out;
}

std::string collected_words(word_page& page)
{
    std::string out;
    // Walks each pool's index range from minBaseIdx to maxBaseIdx and follows each slot's next
    // chain. Words therefore come pool by pool and index by index, not in the order they were
    // drawn.
    for (const auto& pool : page.page().collector().pools)
        for (int idx = pool->minBaseIdx; idx <= pool->maxBaseIdx; ++idx)
            for (const pdfr::TextWord* w = pool->getPool(idx); w != nullptr; w = w->next)
                out += (out.empty() ? "" : " | ") + text_of(*w);
    return out;
}

// One character at user (x, y) with advance dx, in the page's current font.
void draw(word_page& page, double x, double y, double dx, Unicode u)
{
    // The vertical advance is zero, and u serves both as the code and as the one-character text.
    page.page().addChar(&page.state(), x, y, dx, 0, u, 1, &u, 1);
}

void start_drawing(word_page& page, double size)
{
    // The font size and an identity text matrix are set before startPage and updateFont receive
    // the state, so the characters drawn later use this size.
    page.state().setFont(nullptr, size);
    page.state().setTextMat(1, 0, 0, 1, 0, 0);
    page.page().startPage(&page.state());
    page.page().updateFont(&page.state());
}

struct profile_case {
    const char* name;
    scenario run;
    std::string shared;
    std::string word;  // with tables or without: these rules do not depend on them
    // Makes gtest name each instance by its description instead of dumping the struct's bytes.
    friend void PrintTo(const profile_case& c, std::ostream* os) { *os << c.name; }
};

const profile_case kCases[] = {
    {"a character left of the page whose advance reaches onto it",
     [](word_page& page) {
         start_drawing(page, 10);
         // The word begins at x = -2, so 'a' spans -2 to 3 and 'b' spans 3 to 8. The shared layout
         // collects both characters, while the word layout keeps only 'b', which lies wholly on
         // the page.
         page.page().beginWord(&page.state(), -2, 700);
         draw(page, -2, 700, 5, 'a');
         draw(page, 3, 700, 5, 'b');
         page.page().endWord();
         return collected_words(page);
     },
     "ab", "b"},
    {"a new font size between two touching characters",
     [](word_page& page) {
         start_drawing(page, 10);
         page.page().beginWord(&page.state(), 100, 700);
         draw(page, 100, 700, 5, 'a');
         // The size changes by 0.2 points (2%) between two characters that touch. The shared
         // layout starts a new word at 'b', while the word layout keeps "ab".
         page.state().setFont(nullptr, 10.2);
         page.page().updateFont(&page.state());
         draw(page, 105, 700, 5, 'b');
         page.page().endWord();
         return collected_words(page);
     },
     "a | b", "ab"},
    {"single letters half a size apart",
     [](word_page& page) {
         const word_desc a{.text = "a", .at = 100, .base = 700};
         const word_desc b{.text = "b", .at = after(a, 5), .base = 700};
         const word_desc c{.text = "c", .at = after(b, 5), .base = 700};
         page.add_all({a, b, c});
         return laid_lines(page);
     },
     "a b c", "abc"},
    // Ten-point letters 2 points apart: the space would need 2.6 points in
    // either layout, and letters drawn one after the other merge.
    {"ten-point single letters 2 points apart",
     [](word_page& page) {
         const word_desc a{.text = "a", .at = 100, .base = 700};
         const word_desc b{.text = "b", .at = after(a, 2), .base = 700};
         const word_desc c{.text = "c", .at = after(b, 2), .base = 700};
         page.add_all({a, b, c});
         const pdfr::TextLine* line = page.layout().blocks.front()->lines;
         // The count is 1 only when the line's first word has no successor, so letters that stayed
         // separate words would give "abc in 0 word".
         return text_of(*line) + " in " + std::to_string(line->words->next == nullptr ? 1 : 0) + " word";
     },
     "abc in 1 word", "abc in 1 word"},
    {"a longer bold red word merged into a black one",
     [](word_page& page) {
         const word_desc first{.text = "ab", .at = 100, .base = 700};
         page.add(first);
         pdfr::TextWord* second = page.add({.text = "cdef", .at = after(first, 0.5), .base = 700});
         second->bold = 1;
         // The shared layout's merged word keeps the first word's bold and colour (0 and 0). The
         // word layout's merged word carries the second word's values.
         second->colorR = 257;
         page.layout();
         const pdfr::TextWord* merged = laid_word(page.page().layout(), "abcdef");
         if (merged == nullptr)
             return std::string("not merged");
         return "bold " + std::to_string(merged->bold) + " red " + std::to_string(merged->colorR);
     },
     "bold 0 red 0", "bold 1 red 257"},
    {"two stacks of words a little apart on one baseline",
     [](word_page& page) {
         const word_desc first{.text = "ab", .at = 100, .base = 700};
         // Marks 1 and 2 put the words in two different stacks. The shared layout still lines them
         // up as "ab cd", and the word layout splits them into two lines.
         page.add(first)->groupMark = 1;
         page.add({.text = "cd", .at = after(first, 2), .base = 700})->groupMark = 2;
         return laid_lines(page);
     },
     "ab cd", "ab | cd"},
};

class LayoutProfiles : public testing::TestWithParam<profile_case> {};

TEST_P(LayoutProfiles, SharedAndWordLayoutsSideBySide)
{
    const profile_case& c = GetParam();
    // Each run gets a fresh page because a scenario changes the page it is given.
    word_page shared;
    EXPECT_EQ(c.run(shared), c.shared);
    // The word layout must give the same text with and without tables. The trace names which
    // variant failed.
    for (const bool tables : {true, false}) {
        SCOPED_TRACE(tables ? "word layout with tables" : "word layout without tables");
        word_page word(pdfr::word_layout_profile(tables));
        EXPECT_EQ(c.run(word), c.word);
    }
}

INSTANTIATE_TEST_SUITE_P(Differences, LayoutProfiles, testing::ValuesIn(kCases));

}  // namespace
