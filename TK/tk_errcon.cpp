// The console build of the error handler: reports go to standard output,
// fatal messages and the usage texts to the error stream.
#include "tk_errh.h"

#include "tk_trace.h"

#include <cstdio>
#include <cstdlib>

void error_handler::handle(const tk_exception& exception, bool /*can_continue*/)
{
    tk_trace(2, "error_handler::handle");
    if (exception.level() == 2) {
        tk_trace(3, "Internal error:\n%s", exception.what());
        std::fputs("Internal error: ", stdout);
        std::fputs(exception.what(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        std::exit(kExitFailure);
    }

    const std::string message = compose_message(exception);
    if (!quiet_) {
        std::fputs("Error:\n", stdout);
        std::fflush(stdout);
        std::fputs(message.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (exception.level() == 1) {
        tk_trace(1, "Got 1-level error");
        std::exit(kExitFailure);
    }
    tk_trace(1, "Got 0-level error");
}

void exit_with_message(const std::string& message)
{
    tk_trace(3, "%s", message.c_str());
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::exit(kExitFailure);
}

void report_unexpected_exception(const std::string& text)
{
    tk_trace(3, "ERROR:\n%s", text.c_str());
    exit_with_message(text);
}
