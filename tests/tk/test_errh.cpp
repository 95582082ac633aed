#include "tk_errh.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Process status of an agent's failure: -1 seen by the shell.
constexpr int kStatus = 255;

TEST(ErrorHandler, ComposesOneLineFromTheExceptionText)
{
    error_handler handler;
    EXPECT_EQ(handler.compose_message(tk_exception("two\nlines\r\n", 1)), "two lines\r ");
    handler.set_context("Page 3");
    EXPECT_EQ(handler.compose_message(tk_exception("bad", 1)), "Page 3: bad");
}

TEST(ErrorHandler, ConverterTextReplacesTheExceptionText)
{
    error_handler handler;
    handler.converter().set_text(2, "No such file");
    EXPECT_EQ(handler.compose_message(tk_exception_ex(2)), "No such file");
    EXPECT_EQ(handler.compose_message(tk_exception("own text", 1)), "own text");
}

TEST(ErrorHandler, SecondHandlerIsInternalError)
{
    error_handler first;
    EXPECT_THROW(error_handler second, tk_mail_assertion);
    EXPECT_EQ(&error_handler::get(), &first);
}

TEST(ConsoleReportDeathTest, LevelOneprintsErrorAndEnds)
{
    EXPECT_EXIT(
        {
            error_handler handler;
            handler.handle(tk_exception("Invalid page range", 1), true);
        },
        testing::ExitedWithCode(kStatus), "");
    // The text goes to standard output; check it in a child we can read.
    testing::internal::CaptureStdout();
    error_handler handler;
    handler.handle(tk_exception("warning\nhere", 0), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:\nwarning here\n");
}

TEST(ConsoleReportDeathTest, StreamsAndStatusOfEveryReport)
{
    // Death tests capture the error stream; standard output is redirected
    // to it so both texts can be matched.
    auto to_stderr = [] { std::fflush(stdout); dup2(2, 1); };
    EXPECT_EXIT(
        {
            to_stderr();
            error_handler handler;
            handler.handle(tk_exception("Invalid page range", 1), false);
        },
        testing::ExitedWithCode(kStatus), "^Error:\nInvalid page range\n$");
    EXPECT_EXIT(
        {
            to_stderr();
            error_handler handler;
            handler.handle(tk_mail_assertion("a", 7), false);
        },
        testing::ExitedWithCode(kStatus), "^Internal error: Internal error: \ncode=615c37\n$");
    EXPECT_EXIT(
        {
            to_stderr();
            error_handler handler;
            handler.set_quiet();
            handler.handle(tk_exception("hidden", 1), false);
        },
        testing::ExitedWithCode(kStatus), "^$");
    EXPECT_EXIT(exit_with_message("Source file does not exist.\nPlease verify the correct file name was given."),
                testing::ExitedWithCode(kStatus),
                "^Source file does not exist.\nPlease verify the correct file name was given.\n$");
}

} // namespace
