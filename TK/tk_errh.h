// error_handler: turns a caught tk_exception into what the user sees.
//
// One class for every program: this header and tk_errh.cpp hold the
// members, construction, the composition of the message and the steps of
// handle() that every program shares. What the user sees comes from the
// reporter the entry point gives the handler (tk_report.h): the console
// build's reporter (tk_errcon.h, the agents) or the wizards' own.
#pragma once

#include "tk_excep.h"
#include "tk_report.h"
#include "tk_singl.h"

#include <map>
#include <string>

class tk_error_converter {
public:
    tk_error_converter();
    // The registered text for the code, or the empty text.
    std::string convert(int code) const;
    void set_text(int code, const std::string& text) { texts_[code] = text; }

private:
    std::map<int, std::string> texts_;
};

class error_handler : public singleton<error_handler> {
public:
    // The reporter outlives the handler.
    explicit error_handler(tk_reporter& reporter);
    ~error_handler() override;

    // Traces the exception, composes its message (an internal error keeps
    // its own text) and hands both to the reporter, which returns for a
    // report the caller may pass; the console's ends levels 1 and 2.
    void handle(const tk_exception& exception, bool can_continue);

    // The message as the user sees it: the context, the converter's text
    // or the exception's own text, each line feed turned into a blank.
    std::string compose_message(const tk_exception& exception) const;

    tk_reporter& reporter() const { return *reporter_; }
    bool quiet() const { return quiet_; }
    void set_quiet() { quiet_ = true; }
    const std::string& context() const { return context_; }
    void set_context(const std::string& context) { context_ = context; }
    tk_error_converter& converter() { return converter_; }
    const std::map<int, int>& help_topics() const { return help_topics_; }

private:
    tk_reporter* reporter_;
    std::string context_;
    bool quiet_ = false;
    std::map<int, int> help_topics_;
    tk_error_converter converter_;
};

// The fatal path of an entry point (usage text, failed checks): traces the
// message and hands it to the handler's reporter; the program ends with -1
// (tk_exit_request, turned into the status by the entry point's frame).
[[noreturn]] void exit_with_message(const std::string& message);

// A standard exception that is not a tk_exception ended a conversion: the
// agents print its text and end with -1; the wizards show it in a box.
void report_unexpected_exception(const std::string& text);

// Exit status of every failure of an agent (-1, seen by the shell as 255).
constexpr int kExitFailure = -1;
