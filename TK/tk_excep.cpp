/*
 * Builds the toolkit's exceptions. An empty message becomes "Unknown exception". A system error
 * becomes a level-1 exception whose code is the error number and whose message is the system's
 * text. An internal check carries a message encoding its source position as hex digits. The helper
 * wraps strerror_r so that error 0 or a missing text gives the empty string, which keeps the
 * default message.
 */
#include "tk_excep.h"

#include "tk_trace.h"

#include <cerrno>
#include <cstring>

namespace {
const char kUnknownException[] = "Unknown exception";

std::string system_error_text(int error)
{
    if (error == 0)
        return {};
    char buf[512];
    // GNU strerror_r returns the text, which may or may not live in buf.
    const char* text = strerror_r(error, buf, sizeof buf);
    if (text == nullptr || *text == '\0')
        return {};
    return std::string(text);
}
} // namespace

tk_exception::tk_exception(std::string message, int level)
    : message_(message.empty() ? std::string(kUnknownException) : std::move(message)),
      level_(level)
{
}

tk_exception::tk_exception(int level) : message_(kUnknownException), level_(level) {}

// Reads errno here, so the object has to be built before another call can overwrite it.
tk_exception_ex::tk_exception_ex() : tk_exception_ex(errno) {}

tk_exception_ex::tk_exception_ex(int system_error) : tk_exception(tk_level::error)
{
    code_ = system_error;
    tk_trace(2, "tk_exception_ex::ctor");
    const std::string text = system_error_text(system_error);
    if (!text.empty()) {
        message_ = text;
        tk_trace(2, "GetLastError: %s", message_.c_str());
    }
}

tk_exception_ex::tk_exception_ex(int system_error, const std::string& path) : tk_exception_ex(system_error)
{
    // The path goes in front of whatever message the delegated constructor chose, the system text
    // or "Unknown exception".
    message_ = path + ": " + message_;
}

tk_mail_assertion::tk_mail_assertion(std::string_view source_file, int line)
    : tk_exception(tk_make_assert_code(source_file, line), tk_level::internal)
{
    const std::string file(source_file);
    tk_trace(2, "tk_mail_assertion::ctor(%s,%d)", file.c_str(), line);
}

tk_final_exception::tk_final_exception()
{
    tk_trace(2, "tk_final_exception::ctor");
}

std::string tk_make_assert_code(std::string_view source_file, int line)
{
    static const char kHex[] = "0123456789abcdef";
    std::string position(source_file);
    position += '\\';
    position += std::to_string(line);

    std::string code = "Internal error: \ncode=";
    code.reserve(code.size() + 2 * position.size());
    // Each byte of "file\line" becomes two lowercase hex digits, high nibble first: "a\7" gives
    // 615c37.
    for (const char c : position) {
        const auto byte = static_cast<unsigned char>(c);
        code += kHex[byte >> 4];
        code += kHex[byte & 0x0f];
    }
    return code;
}
