// An environment variable changed for a scope: set or removed while the
// object lives, and put back as it was when it goes (a variable that was
// unset is unset again, not left empty).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace test_support {

class scoped_environment {
public:
    // Only remembers the variable; the test changes it as it likes.
    explicit scoped_environment(std::string name) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
    }
    // Sets the variable to `value`, or removes it for nullptr.
    scoped_environment(std::string name, const char* value) : scoped_environment(std::move(name))
    {
        if (value != nullptr)
            ::setenv(name_.c_str(), value, 1);
        else
            ::unsetenv(name_.c_str());
    }
    scoped_environment(std::string name, const std::string& value)
        : scoped_environment(std::move(name), value.c_str())
    {
    }
    ~scoped_environment()
    {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace test_support
