/*
 * Checks tk_trace and tk_logger against a real log file in a per-process temporary folder, which
 * the fixture creates in SetUp and removes in TearDown. read_log and write_log open the file in
 * binary mode, so the \r\n line ends are compared as written. The tests show that a logger
 * constructed enabled empties the file at once, one enabled later empties it at its first trace
 * call whatever the level, levels below the threshold are dropped, and the argument text is copied
 * without being read as a format.
 */
#include "tk_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Trace : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test binaries that run at the same time apart.
        folder_ = fs::temp_directory_path() / ("tk_trace_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        log_ = (folder_ / "agent.log").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string read_log() const
    {
        std::ifstream in(log_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write_log(const std::string& text) const
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the logger opens the file.
        std::ofstream(log_, std::ios::binary) << text;
    }

    fs::path folder_;
    std::string log_;
};

TEST_F(Trace, WithoutLoggerNothingIsWritten)
{
    // No tk_logger exists, so the call is expected to create no file.
    tk_trace(3, "nothing %s", "here");
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(Trace, DisabledLoggerLeavesTheFileAlone)
{
    write_log("old");
    // Arguments are file, enabled, threshold and time stamps, as the other tests use them.
    tk_logger logger(log_.c_str(), false, 1, false);
    tk_trace(3, "line");
    EXPECT_EQ(read_log(), "old");
}

TEST_F(Trace, EnabledLoggerEmptiesAtConstructionAndFiltersByThreshold)
{
    write_log("old contents");
    tk_logger logger(log_.c_str(), true, 3, false);
    // Construction while enabled has already emptied the old contents.
    EXPECT_EQ(read_log(), "");
    tk_trace(1, "detail");
    tk_trace(2, "entry");
    tk_trace(3, "start %d", 7);
    tk_trace(3, "%s", "end");
    EXPECT_EQ(read_log(), "start 7\r\nend\r\n");
}

TEST_F(Trace, LoggerEnabledLaterEmptiesAtTheFirstCallWhateverItsLevel)
{
    write_log("old contents");
    tk_logger logger(log_.c_str(), false, 3, false);
    logger.set_enabled(true);
    // Level 1 is under the threshold of 3 and writes nothing, yet this first call still empties
    // the file.
    tk_trace(1, "below threshold");
    EXPECT_EQ(read_log(), "");
    tk_trace(3, "kept");
    // Turning the logger off and on again does not empty the file again, so the second line is
    // appended.
    logger.set_enabled(false);
    logger.set_enabled(true);
    tk_trace(3, "appended");
    EXPECT_EQ(read_log(), "kept\r\nappended\r\n");
}

TEST_F(Trace, TimeStampsAndLineEnds)
{
    tk_logger logger(log_.c_str(), true, 1, true);
    tk_trace(1, "one");
    // Without line ends, two and three run on together, as the regex expects.
    logger.set_line_end(false);
    tk_trace(1, "two");
    tk_trace(1, "three");
    // Each line begins with an hh:mm:ss stamp and a blank.
    const std::regex shape(R"(\d\d:\d\d:\d\d one\r\n\d\d:\d\d:\d\d two\d\d:\d\d:\d\d three)");
    EXPECT_TRUE(std::regex_match(read_log(), shape)) << read_log();
}

TEST_F(Trace, OutsideTextIsNotAFormat)
{
    tk_logger logger(log_.c_str(), true, 1, false);
    // The percent signs inside the argument are expected in the file as plain text.
    tk_trace(1, "path=%s", "/tmp/%s%n%d.pdf");
    EXPECT_EQ(read_log(), "path=/tmp/%s%n%d.pdf\r\n");
}

TEST_F(Trace, UnwritableLogLosesTheLineOnly)
{
    // The folder named missing is never created, so the file cannot be opened.
    const std::string missing = (folder_ / "missing" / "x.log").string();
    tk_logger logger(missing.c_str(), true, 1, false);
    EXPECT_NO_THROW(tk_trace(3, "lost"));
}

TEST_F(Trace, DefaultNameIsTheExecutableWithLogExtension)
{
    // Reads the running executable through /proc, so this test needs Linux.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    // A null name makes the logger use the executable's folder and stem with .log added.
    tk_logger logger(nullptr, false, 3, false);
    EXPECT_EQ(logger.file_name(), (exe.parent_path() / (exe.stem().string() + ".log")).string());
}

} // namespace
