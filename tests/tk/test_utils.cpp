// Trimming and splitting.
#include "tk_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the blank counts: a tab is kept at either end, while a string of blanks alone trims to
// empty.
TEST(Trim, BlanksOnlyNotOtherWhiteSpace)
{
    const struct {
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"", "", "", ""},
        {"  ", "", "", ""},
        {" ", "", "", ""},
        {"\t ", "\t ", "\t", "\t"},
        {" a b  ", "a b  ", " a b", "a b"},
        {"a", "a", "a", "a"},
        {" \ta\t ", "\ta\t ", " \ta\t", "\ta\t"},
    };
    // Each case checks all three trims and prints the input in quotes when one fails.
    for (const auto& c : cases) {
        EXPECT_EQ(tk_ltrim(c.text), c.left) << "'" << c.text << "'";
        EXPECT_EQ(tk_rtrim(c.text), c.right) << "'" << c.text << "'";
        EXPECT_EQ(tk_trim(c.text), c.both) << "'" << c.text << "'";
    }
}

// Splitting on ',' gives one more piece than there are commas, empty ones included; an empty
// string gives no pieces, and ';' is not a separator.
TEST(Split, KeepsEmptyPieces)
{
    using pieces = std::vector<std::string>;
    const struct {
        const char* text;
        pieces expected;
    } cases[] = {
        {"", {}},
        {",", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {",a,", {"", "a", ""}},
        {"abc", {"abc"}},
        {"a;b", {"a;b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tk_split(c.text, ','), c.expected) << "'" << c.text << "'";
}

} // namespace
