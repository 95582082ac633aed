/*
 * Tests of tk_cmdli, an iterator over argv that matches each argument against a table of prefixes
 * ended by a {0, ""} row. Each argument yields the matching row's id and the text after its
 * prefix, or id -1 with the whole argument when no row matches; such free arguments are also
 * counted. parse() puts a program name first, walks to the end and returns the pairs and the free
 * count. Matching is case-sensitive, needs the full prefix including '=', and accepts any longer
 * word that starts with a switch.
 */
#include "tk_cmdli.h"
#include "tk_excep.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Ids start at 1 because 0 marks the table's end row.
enum { kSrc = 1, kDest, kPswd, kPages, kNoGraph, kHelp };

// Table shaped like an agent's: the order decides between prefixes.
const tk_cmdli_option kOptions[] = {
    {kSrc, "--src="},       {kDest, "--dest="},  {kPswd, "--pswd="}, {kPages, "--pages="},
    {kNoGraph, "--no_graph"}, {kHelp, "--help"}, {0, ""},
};

struct parsed {
    std::vector<std::pair<int, std::string>> seen;
    int free_count;
};

// args is taken by value, so adding the program name leaves the case's vector alone; the iterator
// never reports that first argument.
parsed parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "AGENT");
    tk_cmdli it(static_cast<int>(args.size()), args.data(), kOptions);
    parsed result;
    for (; it.has_more(); it.next())
        result.seen.emplace_back(it.get_id(), it.get_value());
    result.free_count = it.get_free_count();
    return result;
}

struct cmdli_case {
    const char* name;
    std::vector<const char*> args;
    std::vector<std::pair<int, std::string>> seen;
    int free_count;
};

class CommandLine : public testing::TestWithParam<cmdli_case> {};

TEST_P(CommandLine, MatchesPrefixesInTableOrder)
{
    const auto& c = GetParam();
    const parsed p = parse(c.args);
    EXPECT_EQ(p.seen, c.seen);
    EXPECT_EQ(p.free_count, c.free_count);
}

// "--helpme" matches "--help" with value "me". "--src" lacks the '=' of "--src=", so both it and
// the following "a.pdf" are free; the value is not taken from the next argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        cmdli_case{"nothing", {}, {}, 0},
        cmdli_case{"value", {"--pages=1-3"}, {{kPages, "1-3"}}, 0},
        cmdli_case{"empty_value", {"--pswd="}, {{kPswd, ""}}, 0},
        cmdli_case{"single_dash_is_free", {"-src=a.pdf"}, {{-1, "-src=a.pdf"}}, 1},
        cmdli_case{"other_case_is_free", {"--SRC=a.pdf"}, {{-1, "--SRC=a.pdf"}}, 1},
        cmdli_case{"missing_equals_is_free", {"--src", "a.pdf"}, {{-1, "--src"}, {-1, "a.pdf"}}, 2},
        cmdli_case{"longer_word_is_the_switch", {"--helpme"}, {{kHelp, "me"}}, 0},
        cmdli_case{"twice_in_order",
                   {"--src=a.pdf", "--no_graph", "--src=b.pdf"},
                   {{kSrc, "a.pdf"}, {kNoGraph, ""}, {kSrc, "b.pdf"}},
                   0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CommandLineIterator, FreeArgumentsAreKeptInOrder)
{
    const char* argv[] = {"AGENT", "one", "--dest=x", "two"};
    tk_cmdli it(4, argv, kOptions);
    while (it.has_more())
        it.next();
    // Free arguments are indexed in command-line order, with the option between them left out.
    ASSERT_EQ(it.get_free_count(), 2);
    EXPECT_STREQ(it.get_free(0), "one");
    EXPECT_STREQ(it.get_free(1), "two");
}

TEST(CommandLineIterator, AccessPastTheEndIsInternalError)
{
    const char* argv[] = {"AGENT"};
    tk_cmdli it(1, argv, kOptions);
    EXPECT_FALSE(it.has_more());
    // Once has_more() is false, stepping or reading the current argument throws tk_mail_assertion
    // instead of giving garbage.
    EXPECT_THROW(it.next(), tk_mail_assertion);
    EXPECT_THROW(it.get_id(), tk_mail_assertion);
    EXPECT_THROW(it.get_value(), tk_mail_assertion);
}

TEST(CommandLineIterator, MoreThanTwentyFreeArgumentsIsInternalError)
{
    // The program name plus 21 free arguments, one over twenty, make the walk throw.
    std::vector<const char*> argv(22, "free");
    argv[0] = "AGENT";
    auto walk = [&] {
        tk_cmdli it(static_cast<int>(argv.size()), argv.data(), kOptions);
        while (it.has_more())
            it.next();
    };
    EXPECT_THROW(walk(), tk_mail_assertion);
}

} // namespace
