/*
 * Tests of the agent frame: tk_run_agent runs a body and turns whatever it throws into a process
 * status plus reports to the given reporter, and tk_read_agent_command_line matches arguments
 * against a table of options whose handlers run in command-line order. The command-line cases
 * build a fresh table per test, and its handlers log into applied_, so the log shows which options
 * ran and in what order. A fake_reporter collects fatal messages and error reports for comparison.
 * Other cases map each exception kind and policy to a status and reports, and check that an error
 * handler exists only during a run.
 */
#include "tk_agent.h"
#include "tk_errcon.h"
#include "tk_trace.h"

#include "fake_reporter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using test_support::fake_reporter;

TEST(AgentSupport, ArgumentsAreTracedWithPasswordsMasked)
{
    // The process id in the name keeps concurrent test processes from writing to one log file.
    const auto log = std::filesystem::temp_directory_path() / ("args_" + std::to_string(::getpid()) + ".log");
    {
        // The logger lives only in this inner scope, so it has been destroyed before the file is
        // read back below.
        tk_logger logger(log.c_str(), true, 1, false);
        // Both password values come out as "***", the empty one too, so the log tells neither
        // whether a password was given nor how long it is.
        const char* argv[] = {"AGENT", "--src=a.pdf", "--pswd=top secret", "--pswd="};
        tk_trace_arguments(4, argv);
    }
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(log);
    // Each traced line ends in CR LF; the program name is traced as parameter #0, after a
    // parse_cmd_line heading.
    EXPECT_EQ(text.str(), "parse_cmd_line\r\n"
                          "parameter #0: AGENT\r\n"
                          "parameter #1: --src=a.pdf\r\n"
                          "parameter #2: --pswd=***\r\n"
                          "parameter #3: --pswd=***\r\n");
}

TEST(AgentSupportDeathTest, StandardExceptionsEndTheAgentWithTheirText)
{
    tk_console_reporter console;
    // tk_run_agent returns its status rather than exiting, so std::exit carries it out of the
    // death-test child. A standard exception gives 255, and its bare text alone is the whole of
    // standard error.
    EXPECT_EXIT(std::exit(tk_run_agent(console, [] { throw std::runtime_error("out of memory"); })),
                testing::ExitedWithCode(255), "^out of memory\n$");
    // A body that throws nothing gives status 0.
    EXPECT_EQ(tk_run_agent(console, [] {}), 0);
}

// A small agent: its options write what they did into a log.
constexpr int kMaxArguments = 4;  // program name included
// A rejected command line reports this text as its fatal message, so the cases compare
// fatal_messages against it.
const char kUsage[] = "TESTAGENT\nUsage: TESTAGENT.EXE OPTIONS\n";

// One table row: the arguments after the program name, the expected handler log, status, fatal
// messages and error-report texts. PrintTo makes gtest show only the name.
struct command_line_case {
    const char* name;
    std::vector<std::string> args;  // after the program name
    std::vector<std::string> applied;
    int status;
    std::vector<std::string> fatal;
    std::vector<std::string> errors;
    friend void PrintTo(const command_line_case& c, std::ostream* os) { *os << c.name; }
};

class AgentCommandLine : public testing::TestWithParam<command_line_case> {
protected:
    // Each option is an id, a prefix and a handler that receives the text after the prefix. The
    // handlers capture this, so the table is usable only while the fixture lives.
    tk_agent_command_line line()
    {
        tk_agent_command_line l;
        l.usage = kUsage;
        l.max_arguments = kMaxArguments;
        // log("x") records its label joined to the value: "--x" gives "x", and "--xyz" gives "x" +
        // "yz" = "xyz".
        const auto log = [this](const char* what) {
            return [this, what](const std::string& value) { applied_.push_back(what + value); };
        };
        // The ids 3, 1, 7, 2 are in no order; EveryRowNeedsItsOwnId shows they must only be
        // distinct.
        l.options = {
            {3, "--src=", log("src=")},
            {1, "--help", tk_show_usage(l.usage)},
            {7, "--pages=",
             [this](const std::string& pages) {
                 // A handler that throws a level 1 tk_exception stands for a value the option
                 // rejects; it is reported as an error, not as the usage.
                 if (pages == "2-1")
                     throw tk_exception("Invalid page range", 1);
                 applied_.push_back("pages=" + pages);
             }},
            {2, "--x", log("x")},
        };
        return l;
    }

    std::vector<std::string> applied_;
};

TEST_P(AgentCommandLine, OptionsInOrderOrTheUsage)
{
    const command_line_case& c = GetParam();
    // The pointers refer to the strings in the test parameter, which outlive the run below.
    std::vector<const char*> argv = {"TESTAGENT"};
    for (const std::string& a : c.args)
        argv.push_back(a.c_str());
    const tk_agent_command_line l = line();
    fake_reporter reporter;
    // Parsing runs inside tk_run_agent, so usage exits and handler exceptions become a status and
    // reports, as in a real agent.
    const int status = tk_run_agent(reporter, [&] {
        tk_read_agent_command_line(static_cast<int>(argv.size()), argv.data(), l);
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(applied_, c.applied);
    // told() prints everything the reporter received when the fatal messages differ.
    EXPECT_EQ(reporter.fatal_messages, c.fatal) << reporter.told();
    std::vector<std::string> errors;
    for (const auto& e : reporter.errors)
        errors.push_back(e.message);
    EXPECT_EQ(errors, c.errors);
}

// too_many_are_not_parsed has five arguments counting the program name, one over kMaxArguments, so
// no handler runs. free_argument_after_the_options applies src=a before rejecting the line.
// failing_option_leaves_at_once ends with one error report and no fatal message, and --src=a never
// runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgentCommandLine,
    testing::Values(
        command_line_case{"in_command_line_order", {"--src=a", "--x", "--src=b"}, {"src=a", "x", "src=b"}, 0, {}, {}},
        command_line_case{"empty_value", {"--src="}, {"src="}, 0, {}, {}},
        // A longer word that begins with a switch is that switch, the rest its value.
        command_line_case{"switch_by_its_prefix", {"--xyz"}, {"xyz"}, 0, {}, {}},
        command_line_case{"no_arguments", {}, {}, kExitFailure, {kUsage}, {}},
        command_line_case{"too_many_are_not_parsed", {"--src=a", "--x", "--x", "--x"}, {}, kExitFailure, {kUsage}, {}},
        command_line_case{"free_argument_after_the_options", {"--src=a", "extra"}, {"src=a"}, kExitFailure, {kUsage},
                          {}},
        command_line_case{"other_letter_case", {"--SRC=a"}, {}, kExitFailure, {kUsage}, {}},
        command_line_case{"help_after_options", {"--src=a", "--helpme", "--x"}, {"src=a"}, kExitFailure, {kUsage}, {}},
        command_line_case{"failing_option_leaves_at_once", {"--pages=2-1", "--src=a"}, {}, kExitFailure, {},
                          {"Invalid page range"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(AgentCommandLine, EveryRowNeedsItsOwnId)
{
    const char* argv[] = {"TESTAGENT", "--a"};
    // Two rows with id 1 make parsing throw tk_mail_assertion, an internal error rather than a
    // user-facing failure.
    const std::vector<tk_agent_option> twice = {{1, "--a", {}}, {1, "--b", {}}};
    EXPECT_THROW(tk_parse_agent_options(2, argv, twice), tk_mail_assertion);
}

struct policy_case {
    const char* name;
    tk_agent_exceptions policy;
    std::function<void()> body;
    int status;
    std::vector<int> levels;  // of the error handler's reports
    std::vector<std::string> fatal;
    friend void PrintTo(const policy_case& c, std::ostream* os) { *os << c.name; }
};

class AgentExceptions : public testing::TestWithParam<policy_case> {};

TEST_P(AgentExceptions, ReachingTheEntryPoint)
{
    const policy_case& c = GetParam();
    fake_reporter reporter;
    // The body throws straight to the frame; the policy decides whether a tk_exception is reported
    // by its level or as a fatal message.
    EXPECT_EQ(tk_run_agent(reporter, c.body, c.policy), c.status);
    std::vector<int> levels;
    for (const auto& e : reporter.errors) {
        levels.push_back(e.level);
        // By the time the frame reports, the body has already left, so no report may say it can go
        // on.
        EXPECT_FALSE(e.can_continue) << "the entry point cannot go on";
    }
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(reporter.fatal_messages, c.fatal);
}

// By level, a level 0 warning is reported but still ends with 0, and tk_mail_assertion reports
// level 2. as_fatal turns even a warning into a fatal message and kExitFailure. tk_exit_request(3)
// passes 3 through with no report at all.
INSTANTIATE_TEST_SUITE_P(
    Policies, AgentExceptions,
    testing::Values(
        policy_case{"normal_end", tk_agent_exceptions::by_level, [] {}, 0, {}, {}},
        policy_case{"error_by_level", tk_agent_exceptions::by_level,
                    [] { throw tk_exception("Incorrect password", 1); }, kExitFailure, {1}, {}},
        policy_case{"warning_by_level_ends_well", tk_agent_exceptions::by_level,
                    [] { throw tk_exception("Page 2 was skipped", 0); }, 0, {0}, {}},
        policy_case{"internal_error_by_level", tk_agent_exceptions::by_level,
                    [] { throw tk_mail_assertion("a", 7); }, kExitFailure, {2}, {}},
        policy_case{"error_as_fatal", tk_agent_exceptions::as_fatal,
                    [] { throw tk_exception("Incorrect password", 1); }, kExitFailure, {}, {"Incorrect password"}},
        policy_case{"warning_as_fatal", tk_agent_exceptions::as_fatal,
                    [] { throw tk_exception("Page 2 was skipped", 0); }, kExitFailure, {}, {"Page 2 was skipped"}},
        policy_case{"standard_exception", tk_agent_exceptions::by_level,
                    [] { throw std::runtime_error("out of memory"); }, kExitFailure, {}, {"out of memory"}},
        policy_case{"end_requested_deeper", tk_agent_exceptions::by_level, [] { throw tk_exit_request(3); }, 3, {},
                    {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(AgentFrame, HandlerLivesForOneRunAndAFailureLeavesTheProcessGoing)
{
    fake_reporter reporter;
    bool seen = false;
    // During a run, error_handler::get() exists and uses the reporter passed to tk_run_agent.
    EXPECT_EQ(tk_run_agent(reporter, [&] { seen = &error_handler::get().reporter() == &reporter; }), 0);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(error_handler::exists());
    // A failed run leaves the process to the caller: a second run works.
    EXPECT_EQ(tk_run_agent(reporter, [] { exit_with_message("first"); }), kExitFailure);
    EXPECT_EQ(tk_run_agent(reporter, [] {}), 0);
    EXPECT_FALSE(error_handler::exists());
}

} // namespace
