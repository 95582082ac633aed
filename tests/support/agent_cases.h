// Shared pieces of the agents' end-to-end tests: a ruled grid to draw on a
// fixture page, and the table of refusals (arguments with "{folder}" and
// "{work}" standing for the test's folders, and the texts expected on
// each stream) with the check of an agent that writes one file.
#pragma once

#include "pdf_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// A ruled grid of rows x columns cells of 100 x 30 points, its top left
// corner at (72, 600), each cell holding "r<row>c<column>".
inline void ruled_grid(pdf_fixture::page& p, int rows, int columns)
{
    constexpr double kLeft = 72, kTop = 600, kWidth = 100, kHeight = 30;
    for (int r = 0; r <= rows; ++r)
        p.line(kLeft, kTop - r * kHeight, kLeft + columns * kWidth, kTop - r * kHeight, 0.5);
    for (int c = 0; c <= columns; ++c)
        p.line(kLeft + c * kWidth, kTop, kLeft + c * kWidth, kTop - rows * kHeight, 0.5);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.text(kLeft + c * kWidth + 10, kTop - (r + 1) * kHeight + 10,
                   "r" + std::to_string(r + 1) + "c" + std::to_string(c + 1));
}

struct refusal_case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

inline void PrintTo(const refusal_case& c, std::ostream* os)
{
    *os << c.name;
}

// The text with "{folder}" and "{work}" replaced.
inline std::string expand_places(std::string text, const std::string& folder, const std::string& work)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{folder}", folder},
                                    std::pair<std::string, std::string>{"{work}", work}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    }
    return text;
}

inline std::vector<std::string> expand_places(const std::vector<std::string>& args, const std::string& folder,
                                              const std::string& work)
{
    std::vector<std::string> expanded;
    for (const std::string& a : args)
        expanded.push_back(expand_places(a, folder, work));
    return expanded;
}

// A refused run of an agent that writes one file: status 255, both
// streams as the case says, a read-only "readonly.<extension>" in the work
// folder kept as it was and no "o.<extension>" written. agent runs the
// program with the expanded arguments.
template <class Agent>
void expect_refusal(const refusal_case& c, const std::filesystem::path& folder, const std::filesystem::path& work,
                    const std::string& extension, Agent&& agent)
{
    namespace fs = std::filesystem;
    const fs::path readonly = work / ("readonly." + extension);
    std::ofstream(readonly) << "keep me";
    fs::permissions(readonly, fs::perms::owner_read | fs::perms::group_read);
    const auto r = agent(expand_places(c.args, folder.string(), work.string()));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, expand_places(c.out, folder.string(), work.string()));
    EXPECT_EQ(r.err, expand_places(c.err, folder.string(), work.string()));
    std::ifstream kept(readonly, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    EXPECT_FALSE(fs::exists(work / ("o." + extension)));
}

}  // namespace test_support
