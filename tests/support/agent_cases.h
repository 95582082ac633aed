// Shared pieces of the agents' end-to-end tests: a ruled grid to draw on a
// fixture page, and the table of refusals (arguments with "{folder}" and
// "{work}" standing for the test's folders, and the texts expected on
// each stream).
#pragma once

#include "pdf_fixture.h"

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

}  // namespace test_support
