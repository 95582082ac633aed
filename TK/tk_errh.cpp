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
    if (found == texts_.end()) {
        tk_trace(1, "Error message not found!");
        return {};
    }
    tk_trace(1, "Error message has been found: %s", found->second.c_str());
    return found->second;
}

error_handler::error_handler()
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
    message += text.empty() ? exception.message() : text;
    tk_trace(3, "Error:\n%s", message.c_str());
    for (char& c : message) {
        if (c == '\n')
            c = ' ';
    }
    return message;
}
