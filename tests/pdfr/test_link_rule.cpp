// Which words take a link: the rule every product shares, on word boxes
// of device space.
#include "pdf_link.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using pdfr::pdf_device_box;

// A link area, the word boxes under it, and, in word order, whether each word should take the
// link.
struct rule_case {
    const char* name;
    pdf_device_box area;
    std::vector<pdf_device_box> words;
    std::vector<bool> taking;
};

// Gives gtest the case's name when it prints the parameter in a failure message.
std::ostream& operator<<(std::ostream& out, const rule_case& c)
{
    return out << c.name;
}

class LinkRule : public testing::TestWithParam<rule_case> {};

// The rule's answers must match the expected ones word by word and be of the same count; an empty
// word list gives an empty answer.
TEST_P(LinkRule, GivesTheLinkToTheWordsItCovers)
{
    EXPECT_EQ(pdfr::pdf_words_taking_link(GetParam().area, GetParam().words), GetParam().taking);
}

// Boxes are {x_min, x_max, y_min, y_max}; words are 10 high.
const rule_case kRules[] = {
    {"word wholly inside", {0, 100, 0, 20}, {{10, 50, 5, 15}}, {true}},
    {"word mostly inside, its start outside", {20, 100, 0, 20}, {{10, 50, 5, 15}}, {true}},
    {"word a third inside beside one wholly inside", {40, 100, 0, 20}, {{10, 55, 5, 15}, {60, 95, 5, 15}},
     {false, true}},
    {"word a third inside, alone under the link", {40, 100, 0, 20}, {{10, 55, 5, 15}, {110, 150, 5, 15}},
     {true, false}},
    {"word that only touches the edge", {50, 100, 0, 20}, {{10, 50, 5, 15}}, {false}},
    {"rectangle lower than the word's box", {0, 100, 8, 20}, {{10, 50, 5, 15}}, {true}},
    {"rectangle over a line, reaching into the next", {0, 100, -10, 6}, {{10, 50, -5, 5}, {10, 50, 5, 15}},
     {true, false}},
    {"box without width, middle inside", {0, 100, 0, 20}, {{30, 30, 5, 15}}, {true}},
    {"box without width, middle outside", {0, 100, 0, 20}, {{130, 130, 5, 15}}, {false}},
    {"no words", {0, 100, 0, 20}, {}, {}},
};
// With no name generator, gtest numbers the instances by their index in kRules.
INSTANTIATE_TEST_SUITE_P(Boxes, LinkRule, testing::ValuesIn(kRules));

}  // namespace
