// The console build's reporter, the agents': reports of the error handler
// go to standard output, fatal messages and the usage texts to the error
// stream, each flushed at once. Where the agent ends (every report but a
// level-0 one) it raises tk_exit_request with -1.
#pragma once

#include "tk_report.h"

class tk_console_reporter : public tk_reporter {
public:
    // Level 2: "Internal error: " and the text. Otherwise, unless the
    // handler is quiet, "Error:" and the message, one line each.
    void report_error(error_handler& handler, const tk_error_report& report) override;
    // The message and a line feed on the error stream.
    void report_fatal(const std::string& message) override;
    // The text as a fatal message.
    void report_unexpected(const std::string& text) override;
};
