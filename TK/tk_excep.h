// The exception family of the toolkit.
//
// Failures meant for the user travel as tk_exception with a level (the
// numbers are what the error reports carry):
//   tk_level::warning   0  a warning the conversion may pass
//   tk_level::error     1  an error
//   tk_level::internal  2  an internal error (tk_mail_assertion), reported
//                          with a coded source position that the user can
//                          copy or mail to us.
// tk_final_exception ends a conversion quietly once the user has been told;
// it is deliberately not a tk_exception.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tk_level {
constexpr int warning = 0;
constexpr int error = 1;
constexpr int internal = 2;
}  // namespace tk_level

class tk_exception : public std::exception {
public:
    tk_exception(std::string message, int level);
    explicit tk_exception(int level);
    ~tk_exception() override = default;

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    int code() const noexcept { return code_; }
    int level() const noexcept { return level_; }

protected:
    std::string message_;
    int code_ = 0;
    int level_ = 0;
};

// Level 1 with the system's last error (errno) and its text. Construct it
// right after the failing system call.
class tk_exception_ex : public tk_exception {
public:
    tk_exception_ex();
    // The same with an explicit system error number, for callers that got
    // the error from a result value rather than errno.
    explicit tk_exception_ex(int system_error);
    // The same naming the file or folder it concerns: "path: cause".
    tk_exception_ex(int system_error, const std::string& path);
};

class tk_mail_assertion : public tk_exception {
public:
    tk_mail_assertion(std::string_view source_file, int line);
};

class tk_final_exception : public std::exception {
public:
    tk_final_exception();
};

// "Internal error: \ncode=" followed by the hex digits of "file\line".
std::string tk_make_assert_code(std::string_view source_file, int line);

// The source name as it appears in internal-error codes: the file's base
// name without folder and extension ("tk_threa" for .../TK/tk_threa.cpp).
constexpr std::string_view tk_source_name(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    const auto dot = path.find('.');
    if (dot != std::string_view::npos)
        path = path.substr(0, dot);
    return path;
}

#define TK_SOURCE_NAME (tk_source_name(__FILE__))

// Every internal consistency check of the system.
#define TK_CHECK(expectation)                                        \
    do {                                                             \
        if (!(expectation))                                          \
            throw tk_mail_assertion(TK_SOURCE_NAME, __LINE__);       \
    } while (0)
