// error_handler: turns a caught tk_exception into what the user sees.
//
// One class in two builds: this header and tk_errh.cpp hold what both
// share (members, construction, the composition of the message); the
// reporting itself, error_handler::handle, comes from the console build
// (tk_errcon.cpp, the agents) or the wizards' build.
#pragma once

#include "tk_excep.h"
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
    error_handler();
    ~error_handler() override;

    // Reports the exception by its level. Returns for a level-0 report;
    // the console build ends the process for levels 1 and 2.
    void handle(const tk_exception& exception, bool can_continue);

    // The message as the user sees it: the context, the converter's text
    // or the exception's own text, each line feed turned into a blank.
    std::string compose_message(const tk_exception& exception) const;

    bool quiet() const { return quiet_; }
    void set_quiet() { quiet_ = true; }
    const std::string& context() const { return context_; }
    void set_context(const std::string& context) { context_ = context; }
    tk_error_converter& converter() { return converter_; }
    const std::map<int, int>& help_topics() const { return help_topics_; }

private:
    std::string context_;
    bool quiet_ = false;
    std::map<int, int> help_topics_;
    tk_error_converter converter_;
};

// The agents' fatal path: the message and a line feed on the error stream,
// then the process ends with -1.
[[noreturn]] void exit_with_message(const std::string& message);

// A standard exception that is not a tk_exception ended a conversion: the
// agents print its text and end with -1; the wizards show it in a box.
void report_unexpected_exception(const std::string& text);

// Exit status of every failure of an agent (-1, seen by the shell as 255).
constexpr int kExitFailure = -1;
