// tk_reporter: how a program tells its user about failures.
//
// The error handler, the agents' fatal path (exit_with_message) and the
// report of an unexpected standard exception all end in the reporter that
// the program's entry point gave its error_handler: the console reporter
// for the agents (tk_errcon.h), dialogs for the wizards, a recording fake
// for tests. Nothing below the entry point ends the process itself: where
// a program must stop, the reporter raises tk_exit_request, which the
// entry point's frame (tk_run_agent) turns into the status main returns.
#pragma once

#include <string>

class error_handler;

// Raised where the program ends; carries the exit status up to the entry
// point. Deliberately not a std::exception, so that no handler for failures
// on the way (the conversion run's, the entry point's) takes it for one.
class tk_exit_request {
public:
    explicit tk_exit_request(int status) noexcept : status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

// What the error handler hands its reporter for one caught tk_exception.
struct tk_error_report {
    int level = 0;              // 0 a warning, 1 an error, 2 an internal error
    int code = 0;               // the exception's error code (help topics are kept by it)
    std::string message;        // level 2: the exception's own text; else the composed message
    bool can_continue = false;  // the caller goes on when the report returns
};

class tk_reporter {
public:
    virtual ~tk_reporter() = default;

    // A tk_exception by its level; the handler gives access to its quiet
    // flag and help topics. Returns when the caller may go on; otherwise
    // raises tk_exit_request or tk_final_exception.
    virtual void report_error(error_handler& handler, const tk_error_report& report) = 0;

    // A fatal message of the program itself: its usage text, a failed
    // check of its entry point. Should raise tk_exit_request; when it
    // returns, exit_with_message raises it.
    virtual void report_fatal(const std::string& message) = 0;

    // A standard exception that is not a tk_exception, by its text.
    virtual void report_unexpected(const std::string& text) = 0;
};
