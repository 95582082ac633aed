/*
 * Tests of error_handler and its reporters. The handler composes one line from an exception
 * (context prefix, converter text looked up by code, line feeds turned into blanks) and hands it
 * to a tk_reporter with level, code and whether the caller can go on. Where the report ends the
 * path, it throws tk_exit_request. fake_reporter records what it is told, while
 * tk_console_reporter writes to the real streams, checked through capture and death tests. Only
 * one handler may exist at a time.
 */
#include "tk_agent.h"
#include "tk_errcon.h"
#include "tk_errh.h"

#include "fake_reporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace {

using test_support::fake_reporter;

// Process status of an agent's failure: -1 seen by the shell.
constexpr int kStatus = 255;

TEST(ErrorHandler, ComposesOneLineFromTheExceptionText)
{
    fake_reporter reporter;
    error_handler handler(reporter);
    // Only "\n" becomes a blank; "\r" stays, so "two\nlines\r\n" ends in "\r ".
    EXPECT_EQ(handler.compose_message(tk_exception("two\nlines\r\n", 1)), "two lines\r ");
    handler.set_context("Page 3");
    // The context is put in front with ": ", giving "Page 3: bad".
    EXPECT_EQ(handler.compose_message(tk_exception("bad", 1)), "Page 3: bad");
}

TEST(ErrorHandler, ConverterTextReplacesTheExceptionText)
{
    fake_reporter reporter;
    error_handler handler(reporter);
    // Text set for code 2 replaces the text of any exception with that code; a plain tk_exception
    // has code 0, so it keeps its own text.
    handler.converter().set_text(2, "No such file");
    EXPECT_EQ(handler.compose_message(tk_exception_ex(2)), "No such file");
    EXPECT_EQ(handler.compose_message(tk_exception("own text", 1)), "own text");
}

TEST(ErrorHandler, SecondHandlerIsInternalError)
{
    fake_reporter reporter;
    error_handler first(reporter);
    // The failed second constructor leaves the first handler registered.
    EXPECT_THROW(error_handler second(reporter), tk_mail_assertion);
    EXPECT_EQ(&error_handler::get(), &first);
}

struct handled_case {
    const char* name;
    tk_exception exception;
    bool can_continue;
    fake_reporter::error expected;
    friend void PrintTo(const handled_case& c, std::ostream* os) { *os << c.name; }
};

class HandlerReports : public testing::TestWithParam<handled_case> {};

// What the handler hands the reporter: the composed message (context and
// converter applied, line feeds turned into blanks), except for an
// internal error, whose own text goes as it is.
TEST_P(HandlerReports, LevelCodeAndMessage)
{
    const handled_case& c = GetParam();
    fake_reporter reporter;
    error_handler handler(reporter);
    handler.set_context("Page 3");
    handler.converter().set_text(13, "Permission denied\nby the system");
    // handle throws tk_exit_request when the report ends the path; catching it lets the report be
    // checked either way.
    try {
        handler.handle(c.exception, c.can_continue);
    } catch (const tk_exit_request&) {
    }
    ASSERT_EQ(reporter.errors.size(), 1u);
    const fake_reporter::error& told = reporter.errors[0];
    EXPECT_EQ(told.level, c.expected.level);
    EXPECT_EQ(told.code, c.expected.code);
    EXPECT_EQ(told.message, c.expected.message);
    EXPECT_EQ(told.can_continue, c.expected.can_continue);
    EXPECT_TRUE(reporter.fatal_messages.empty());
}

// The converter text for code 13 also has its line feed turned into a blank. The internal error
// goes without context, keeps its line feed and carries code 0, although its level is 2.
INSTANTIATE_TEST_SUITE_P(
    ByLevel, HandlerReports,
    testing::Values(
        handled_case{"warning", tk_exception("one\ntwo", 0), true, {0, 0, "Page 3: one two", true}},
        handled_case{"error", tk_exception("Invalid page range", 1), false,
                     {1, 0, "Page 3: Invalid page range", false}},
        handled_case{"system_error_by_code", tk_exception_ex(13), true,
                     {1, 13, "Page 3: Permission denied by the system", true}},
        handled_case{"internal_error", tk_mail_assertion("a", 7), true,
                     {2, 0, "Internal error: \ncode=615c37", true}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A reporter that tells nobody and returns from everything.
struct returning_reporter : tk_reporter {
    int fatal = 0;
    void report_error(error_handler&, const tk_error_report&) override {}
    // Counting lets the test see that the fatal report happened even though this reporter returns.
    void report_fatal(const std::string&) override { ++fatal; }
    void report_unexpected(const std::string&) override {}
};

TEST(ErrorHandler, FatalMessageEndsThePathEvenWhenTheReporterReturns)
{
    returning_reporter reporter;
    error_handler handler(reporter);
    try {
        // The fatal message throws tk_exit_request with kExitFailure after the reporter returns,
        // so the caller never goes on.
        exit_with_message("usage");
        FAIL() << "exit_with_message returned";
    } catch (const tk_exit_request& end) {
        EXPECT_EQ(end.status(), kExitFailure);
    }
    EXPECT_EQ(reporter.fatal, 1);
}

TEST(ErrorHandler, UnexpectedExceptionsGoToTheReporter)
{
    fake_reporter reporter;
    error_handler handler(reporter);
    // The text goes to report_unexpected, and the call still ends the path by throwing.
    EXPECT_THROW(report_unexpected_exception("bad allocation"), tk_exit_request);
    EXPECT_EQ(reporter.unexpected, std::vector<std::string>{"bad allocation"});
}

// The console reporter, in the process: both streams and whether the agent
// ends (the status the frame returns).
struct console_case {
    const char* name;
    std::function<void(error_handler&)> report;
    std::string out;
    std::string err;
    std::optional<int> ends_with;  // none: the caller goes on
    friend void PrintTo(const console_case& c, std::ostream* os) { *os << c.name; }
};

class ConsoleReport : public testing::TestWithParam<console_case> {};

TEST_P(ConsoleReport, StreamsAndEnd)
{
    const console_case& c = GetParam();
    tk_console_reporter console;
    error_handler handler(console);
    std::optional<int> ended;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        c.report(handler);
    } catch (const tk_exit_request& end) {
        ended = end.status();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(ended, c.ends_with);
}

// Errors go to standard output under "Error:\n". The level, not can_continue, decides the end:
// level 1 ends even when can_continue is true, level 0 goes on even when it is false. Quiet hides
// level 1 text but still ends; internal errors ignore quiet, and their "Internal error: " appears
// twice because what() already begins with it. Fatal and unexpected texts go to standard error.
INSTANTIATE_TEST_SUITE_P(
    Reports, ConsoleReport,
    testing::Values(
        console_case{"error", [](error_handler& h) { h.handle(tk_exception("Invalid page range", 1), true); },
                     "Error:\nInvalid page range\n", "", kExitFailure},
        console_case{"warning_goes_on", [](error_handler& h) { h.handle(tk_exception("warning\nhere", 0), false); },
                     "Error:\nwarning here\n", "", std::nullopt},
        console_case{"system_error_line_end",
                     [](error_handler& h) { h.handle(tk_exception("No room on the disk\r\n", 1), true); },
                     "Error:\nNo room on the disk\r \n", "", kExitFailure},
        console_case{"internal_error", [](error_handler& h) { h.handle(tk_mail_assertion("a", 7), true); },
                     "Internal error: Internal error: \ncode=615c37\n", "", kExitFailure},
        console_case{"quiet_error_still_ends",
                     [](error_handler& h) {
                         h.set_quiet();
                         h.handle(tk_exception("hidden", 1), true);
                     },
                     "", "", kExitFailure},
        console_case{"quiet_internal_error_is_told",
                     [](error_handler& h) {
                         h.set_quiet();
                         h.handle(tk_mail_assertion("a", 7), true);
                     },
                     "Internal error: Internal error: \ncode=615c37\n", "", kExitFailure},
        console_case{"fatal_message", [](error_handler&) { exit_with_message("No source\nPlease give one."); }, "",
                     "No source\nPlease give one.\n", kExitFailure},
        console_case{"unexpected_exception", [](error_handler&) { report_unexpected_exception("out of memory"); }, "",
                     "out of memory\n", kExitFailure}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// As an agent ends: main returns what the frame returns.
[[noreturn]] void end_as_agent(const std::function<void()>& body)
{
    tk_console_reporter console;
    // Passing the frame's status to std::exit makes the child end as an agent's main would.
    std::exit(tk_run_agent(console, body));
}

TEST(ConsoleReportDeathTest, LevelOneprintsErrorAndEnds)
{
    // Status 255 in the child is how the frame's failure status shows up.
    EXPECT_EXIT(end_as_agent([] { error_handler::get().handle(tk_exception("Invalid page range", 1), true); }),
                testing::ExitedWithCode(kStatus), "");
    // The text goes to standard output; check it in a child we can read.
    testing::internal::CaptureStdout();
    tk_console_reporter console;
    error_handler handler(console);
    // A level 0 report returns, so its output can be captured in this process.
    handler.handle(tk_exception("warning\nhere", 0), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:\nwarning here\n");
}

TEST(ConsoleReportDeathTest, StreamsAndStatusOfEveryReport)
{
    // Death tests capture the error stream; standard output is redirected
    // to it so both texts can be matched.
    auto to_stderr = [] { std::fflush(stdout); dup2(2, 1); };
    EXPECT_EXIT(end_as_agent([&] {
                    // The redirect runs inside the child, before the report, so the child's
                    // standard output lands on the captured standard error and the parent's stays
                    // as it was.
                    to_stderr();
                    error_handler::get().handle(tk_exception("Invalid page range", 1), false);
                }),
                testing::ExitedWithCode(kStatus), "^Error:\nInvalid page range\n$");
    EXPECT_EXIT(end_as_agent([&] {
                    to_stderr();
                    error_handler::get().handle(tk_mail_assertion("a", 7), false);
                }),
                testing::ExitedWithCode(kStatus), "^Internal error: Internal error: \ncode=615c37\n$");
    // A quiet level 1 error writes nothing to either stream but still ends with the failure
    // status.
    EXPECT_EXIT(end_as_agent([&] {
                    to_stderr();
                    error_handler::get().set_quiet();
                    error_handler::get().handle(tk_exception("hidden", 1), false);
                }),
                testing::ExitedWithCode(kStatus), "^$");
    EXPECT_EXIT(end_as_agent([] {
                    // The fatal message goes to standard error with both of its lines.
                    exit_with_message("Source file does not exist.\nPlease verify the correct file name was given.");
                }),
                testing::ExitedWithCode(kStatus),
                "^Source file does not exist.\nPlease verify the correct file name was given.\n$");
}

} // namespace
