// Reporters for tests. fake_reporter records what it is told and ends
// where the console reporter ends (every report but a level-0 one, every
// fatal message), by raising tk_exit_request with -1, so a failing run or
// entry point can be followed inside the test process.
#pragma once

#include "tk_errh.h"

#include <string>
#include <vector>

namespace test_support {

class fake_reporter : public tk_reporter {
public:
    struct error {
        int level = 0;
        int code = 0;
        std::string message;
        bool can_continue = false;
        bool quiet = false;  // the handler's quiet flag at the report
    };

    std::vector<error> errors;
    std::vector<std::string> fatal_messages;
    std::vector<std::string> unexpected;

    void report_error(error_handler& handler, const tk_error_report& report) override
    {
        errors.push_back({report.level, report.code, report.message, report.can_continue, handler.quiet()});
        if (report.level == 1 || report.level == 2)
            throw tk_exit_request(kExitFailure);
    }
    void report_fatal(const std::string& message) override
    {
        fatal_messages.push_back(message);
        throw tk_exit_request(kExitFailure);
    }
    void report_unexpected(const std::string& text) override
    {
        unexpected.push_back(text);
        throw tk_exit_request(kExitFailure);
    }

    // Everything told, for a failure's message.
    std::string told() const
    {
        std::string all;
        for (const error& e : errors)
            all += "error " + std::to_string(e.level) + ": " + e.message + "\n";
        for (const std::string& m : fatal_messages)
            all += "fatal: " + m + "\n";
        for (const std::string& t : unexpected)
            all += "unexpected: " + t + "\n";
        return all;
    }
};

// A reporter that records the messages and returns, as the wizards' does,
// so the run goes on after an error.
class continuing_reporter : public tk_reporter {
public:
    std::vector<std::string> told;

    void report_error(error_handler&, const tk_error_report& report) override { told.push_back(report.message); }
    void report_fatal(const std::string& message) override { told.push_back(message); }
    void report_unexpected(const std::string& text) override { told.push_back(text); }
};

}  // namespace test_support
