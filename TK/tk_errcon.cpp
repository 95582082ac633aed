/*
 * Turns the error handler's reports into console output. Every report but a level-0 one raises
 * tk_exit_request with kExitFailure, which tk_run_agent catches and returns as the agent's status.
 */
#include "tk_errcon.h"

#include "tk_errh.h"
#include "tk_trace.h"

#include <cstdio>

void tk_console_reporter::report_error(error_handler& handler, const tk_error_report& report)
{
    // An internal error is printed even when the handler is quiet, and it ends the run before the
    // level test below.
    if (report.level == tk_level::internal) {
        std::fputs("Internal error: ", stdout);
        std::fputs(report.message.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        throw tk_exit_request(kExitFailure);
    }

    if (!handler.quiet()) {
        std::fputs("Error:\n", stdout);
        std::fflush(stdout);
        std::fputs(report.message.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (report.level == tk_level::error) {
        tk_trace(1, "Got 1-level error");
        throw tk_exit_request(kExitFailure);
    }
    // A level-0 report returns normally, so the code that reported it goes on.
    tk_trace(1, "Got 0-level error");
}

void tk_console_reporter::report_fatal(const std::string& message)
{
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    throw tk_exit_request(kExitFailure);
}

void tk_console_reporter::report_unexpected(const std::string& text)
{
    // Told as the agent's own fatal message, with its trace.
    tk_trace(3, "%s", text.c_str());
    report_fatal(text);
}
