// Reading order of right-to-left text drawn from left to right.
#include "pdf_bidi.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

std::u32string read(std::u32string drawn)
{
    // Copies the drawn characters into a buffer that to_reading_order rewrites in place.
    std::vector<Unicode> text(drawn.begin(), drawn.end());
    pdfr::to_reading_order(text.data(), text.size());
    return std::u32string(text.begin(), text.end());
}

struct order_case {
    const char* name;
    std::u32string drawn;  // left to right, as on the page
    std::u32string read;
};

std::ostream& operator<<(std::ostream& out, const order_case& c)
{
    return out << c.name;
}

class ReadingOrder : public testing::TestWithParam<order_case> {};

TEST_P(ReadingOrder, ReadsRightToLeftRunsFromTheRight)
{
    EXPECT_TRUE(read(GetParam().drawn) == GetParam().read);
}

// Each drawn string is the visual left-to-right order. In the expected string, right-to-left
// letters are reversed, while digits, including Arabic-Indic ones and "12.5", keep their own
// order.
const order_case kOrders[] = {
    {"latin stays", U"plain text 12", U"plain text 12"},
    {"hebrew word", U"\u05DD\u05D5\u05DC\u05E9", U"\u05E9\u05DC\u05D5\u05DD"},
    {"arabic word", U"\u0645\u0627\u0644\u0633", U"\u0633\u0644\u0627\u0645"},
    {"two hebrew words", U"\u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9",
     U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"},
    {"latin before hebrew", U"see \u05DD\u05D5\u05DC\u05E9", U"see \u05E9\u05DC\u05D5\u05DD"},
    {"hebrew before latin", U"\u05DD\u05D5\u05DC\u05E9 end", U"\u05E9\u05DC\u05D5\u05DD end"},
    {"number between hebrew words", U"\u05D0 2024 \u05D1", U"\u05D1 2024 \u05D0"},
    {"decimal number between hebrew words", U"\u05D0 12.5 \u05D1", U"\u05D1 12.5 \u05D0"},
    {"number after the run stays", U"\u05D1\u05D0 12", U"\u05D0\u05D1 12"},
    {"arabic-indic digits", U"\u0628 \u0661\u0662 \u0627", U"\u0627 \u0661\u0662 \u0628"},
};
INSTANTIATE_TEST_SUITE_P(Texts, ReadingOrder, testing::ValuesIn(kOrders));

TEST(ReadingOrder, LeavesTextWithoutRightToLeftLettersAlone)
{
    std::vector<Unicode> text{'1', '2', ' ', '.'};
    // A false result means nothing was reordered, and the buffer must come back unchanged.
    EXPECT_FALSE(pdfr::to_reading_order(text.data(), text.size()));
    EXPECT_EQ(text, (std::vector<Unicode>{'1', '2', ' ', '.'}));
}

TEST(ReadingOrder, WordsOfALineKeepTheirBlanks)
{
    using pdfr::bidi_kind;
    struct steps_case {
        std::vector<bidi_kind> words;
        std::vector<bool> blank_after;
        std::vector<std::size_t> order;
        std::vector<bool> blank_before;
    };
    // blank_after holds one entry per gap, one fewer than the words. In the second case, ltr, rtl,
    // rtl, ltr with blanks after words 0 and 2 gives order 0, 2, 1, 3. Word 2 then takes the blank
    // that followed word 0, and word 1 keeps the missing blank. In the third case, the
    // right-to-left run turns around (3 … 0), but the two digit words inside it stay in order 1,
    // 2.
    const steps_case cases[] = {
        {{bidi_kind::ltr, bidi_kind::ltr, bidi_kind::ltr}, {false, true}, {0, 1, 2}, {false, false, true}},
        {{bidi_kind::ltr, bidi_kind::rtl, bidi_kind::rtl, bidi_kind::ltr},
         {true, false, true},
         {0, 2, 1, 3},
         {false, true, false, true}},
        {{bidi_kind::rtl, bidi_kind::digit, bidi_kind::digit, bidi_kind::rtl},
         {true, true, true},
         {3, 1, 2, 0},
         {false, true, true, true}},
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> order;
        std::vector<bool> blanks;
        // Each step gives the word's index and whether a blank comes before it in reading order.
        for (const auto& step : pdfr::reading_steps(c.words, c.blank_after)) {
            order.push_back(step.word);
            blanks.push_back(step.blank_before);
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(blanks, c.blank_before);
    }
}

}  // namespace
