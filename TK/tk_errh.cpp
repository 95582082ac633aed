/*
 * Maps error codes to registered texts and turns a caught tk_exception into a tk_error_report for
 * the reporter held by the error_handler singleton. handle() fills the level, code and continue
 * flag, then takes the message from what() for internal errors and from compose_message() for all
 * others. The two free functions reach that reporter through error_handler::get().
 */
#include "tk_errh.h"

#include "tk_trace.h"

tk_error_converter::tk_error_converter()
{
    tk_trace(2, "tk_error_converter::empty ctor");
}

std::string tk_error_converter::convert(int code) const
{
    tk_trace(2, "tk_error_converter::convert(%d)", code);
    const auto found = texts_.find(code);
    // An unregistered code yields the empty text, which compose_message takes as the cue to use
    // the exception's own message.
    if (found == texts_.end()) {
        tk_trace(1, "Error message not found!");
        return {};
    }
    tk_trace(1, "Error message has been found: %s", found->second.c_str());
    return found->second;
}

error_handler::error_handler(tk_reporter& reporter) : reporter_(&reporter)
{
    tk_trace(2, "error_handler::empty ctor");
}

error_handler::~error_handler() = default;

std::string error_handler::compose_message(const tk_exception& exception) const
{
    std::string message;
    if (!context_.empty())
        message = context_ + ": ";
    const std::string text = converter_.convert(exception.code());
    // Example: context "Import" and code 7 registered as "Disk full" give "Import: Disk full";
    // with code 7 unregistered, the exception's message follows "Import: ".
    message += text.empty() ? exception.message() : text;
    tk_trace(3, "Error:\n%s", message.c_str());
    // The trace above keeps the line feeds; only the returned text is flattened to one line.
    for (char& c : message) {
        if (c == '\n')
            c = ' ';
    }
    return message;
}

void error_handler::handle(const tk_exception& exception, bool can_continue)
{
    tk_trace(2, "error_handler::handle");
    tk_error_report report;
    report.level = exception.level();
    report.code = exception.code();
    report.can_continue = can_continue;
    if (exception.level() == tk_level::internal) {
        tk_trace(3, "Internal error:\n%s", exception.what());
        report.message = exception.what();
    } else {
        report.message = compose_message(exception);
    }
    reporter_->report_error(*this, report);
}

void exit_with_message(const std::string& message)
{
    tk_trace(3, "%s", message.c_str());
    error_handler::get().reporter().report_fatal(message);
    // The program's path ends here whatever the reporter did.
    throw tk_exit_request(kExitFailure);
}

void report_unexpected_exception(const std::string& text)
{
    tk_trace(3, "ERROR:\n%s", text.c_str());
    error_handler::get().reporter().report_unexpected(text);
}
