/*
 * Walks the argument vector, matching the current argument against the option table on
 * construction and at each next(). Free arguments are collected as they are met, so their count is
 * complete only after the walk.
 */
#include "tk_cmdli.h"

#include "tk_excep.h"

#include <cstring>

tk_cmdli::tk_cmdli(int argc, const char* const* argv, const tk_cmdli_option* options)
    : options_(options), position_(argv + 1), remaining_(argc - 1)
{
    TK_CHECK(options != nullptr);
    if (remaining_ > 0)
        parse();
}

void tk_cmdli::next()
{
    TK_CHECK(remaining_ > 0);
    ++position_;
    --remaining_;
    if (remaining_ > 0)
        parse();
}

int tk_cmdli::get_id() const
{
    TK_CHECK(remaining_ > 0);
    return id_;
}

const char* tk_cmdli::get_value() const
{
    TK_CHECK(remaining_ > 0);
    return value_;
}

const char* tk_cmdli::get_free(int index) const
{
    TK_CHECK(index >= 0 && index < free_count_);
    return free_[index];
}

void tk_cmdli::parse()
{
    TK_CHECK(remaining_ > 0);
    const char* argument = *position_;
    const tk_cmdli_option* option = options_;
    // The closing entry's empty prefix matches everything, so this ends.
    while (std::strncmp(argument, option->prefix, std::strlen(option->prefix)) != 0)
        ++option;
    const std::size_t prefix_length = std::strlen(option->prefix);
    value_ = argument + prefix_length;
    // "--out=a.pdf" against a row "--out=" takes that row's id and "a.pdf" as value; the empty
    // closing prefix makes the whole argument the value of a free one.
    if (prefix_length != 0) {
        id_ = option->id;
        return;
    }
    id_ = kFreeArgumentId;
    TK_CHECK(free_count_ < kMaxFreeArguments);
    free_[free_count_++] = argument;
}
