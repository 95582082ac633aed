#include "tk_agent.h"
#include "tk_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

TEST(AgentSupport, ArgumentsAreTracedWithPasswordsMasked)
{
    const auto log = std::filesystem::temp_directory_path() / ("args_" + std::to_string(::getpid()) + ".log");
    {
        tk_logger logger(log.c_str(), true, 1, false);
        const char* argv[] = {"AGENT", "--src=a.pdf", "--pswd=top secret", "--pswd="};
        tk_trace_arguments(4, argv);
    }
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(log);
    EXPECT_EQ(text.str(), "parse_cmd_line\r\n"
                          "parameter #0: AGENT\r\n"
                          "parameter #1: --src=a.pdf\r\n"
                          "parameter #2: --pswd=***\r\n"
                          "parameter #3: --pswd=***\r\n");
}

TEST(AgentSupportDeathTest, StandardExceptionsEndTheAgentWithTheirText)
{
    EXPECT_EXIT(tk_run_agent([] { throw std::runtime_error("out of memory"); }), testing::ExitedWithCode(255),
                "^out of memory\n$");
    EXPECT_EQ(tk_run_agent([] {}), 0);
}

} // namespace
