/*
 * Tests of init_conversion, a scope bracket around one conversion. Leaving the scope, even by an
 * exception, sets the done flag it was given to 1. While a start hook is set, it runs once for
 * each bracket. When tracing, a start line and an end line enclose whatever the conversion traced
 * in between.
 */
#include "tk_initc.h"
#include "tk_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

TEST(ConversionBracket, RaisesTheDoneFlagAlsoAfterAFailure)
{
    std::atomic<unsigned char> done{0};
    try {
        // The bracket is destroyed during unwinding; the flag stays 0 while it lives.
        init_conversion bracket(&done, true);
        EXPECT_EQ(done.load(), 0);
        throw std::runtime_error("document cannot be opened");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(done.load(), 1);
}

TEST(ConversionBracket, StartsTheWizardTimerThroughItsHook)
{
    int started = 0;
    // The hook is a settable global; clearing it afterwards leaves the second bracket without a
    // call, so the count stays 1.
    init_conversion::start_hook() = [&] { ++started; };
    {
        init_conversion bracket(nullptr, true);
    }
    init_conversion::start_hook() = nullptr;
    {
        init_conversion bracket(nullptr, true);
    }
    EXPECT_EQ(started, 1);
}

TEST(ConversionBracket, TraceBeginsWithTheStartAndEndsWithTheEnd)
{
    const auto log = std::filesystem::temp_directory_path() / ("initc_" + std::to_string(::getpid()) + ".log");
    {
        // Trace level 3 lets the tk_trace(3, ...) line into the log.
        tk_logger logger(log.c_str(), true, 3, false);
        init_conversion bracket(nullptr, true);
        tk_trace(3, "work");
    }
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(log);
    // The start and end lines end in "\n\r\n": the message's own line feed plus the logger's CR
    // LF. Dates have the shape dd/dd/dddd and times dd:dd:dd.
    const std::regex shape(R"(Conversion started on \d\d/\d\d/\d{4} at \d\d:\d\d:\d\d\n\r\n)"
                           R"(work\r\n)"
                           R"(Conversion ended on \d\d/\d\d/\d{4} at \d\d:\d\d:\d\d\n\r\n)");
    EXPECT_TRUE(std::regex_match(text.str(), shape)) << text.str();
}

} // namespace
