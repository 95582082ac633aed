// Tables whose printed columns do not follow their ruled ones, for the
// spreadsheet and XML products' end-to-end tests: a fixed-pitch table of
// amounts with rules only between groups of two columns, and two fully
// ruled tables of right-aligned counts on one page, their columns at
// different places.
#pragma once

#include "pdf_fixture.h"

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

// ---- Amounts in groups ----------------------------------------------------
//
// Courier 8 pt (4.8 points a character), four amount columns eight
// characters wide, each amount set flush right in its column, so that two
// amounts of seven characters side by side stand one blank apart:
//
//     +-----------------+-----------------+
//     |   First  Second |   Third  Fourth |   header
//     +-----------------+-----------------+
//     |     123   4,567 |  12,345     987 |
//     | 514,002 961,168 |     456  78,901 |   body, no rule between rows
//     |  ...            |  ...            |
//     +-----------------+-----------------+
//
// Uprights on the frame and between the two groups only.
// as_rows: each group's amounts of a row drawn as one string, padded with
// blanks (as a fixed-pitch report prints them); else each amount alone.
inline const std::vector<std::string> kGroupHeads = {"First", "Second", "Third", "Fourth"};
inline const std::vector<std::vector<std::string>> kGroupAmounts = {
    {"123", "4,567", "12,345", "987"},         {"514,002", "961,168", "456", "78,901"},
    {"2,450", "88", "310,775", "402,116"},     {"70,001", "5,300", "6,020", "11"},
    {"881,234", "700,050", "990", "1,204"},    {"35", "12,900", "845,000", "600,312"},
    {"4,004", "260", "77,777", "3,450"},       {"123,456", "654,321", "20", "5,555"},
};

inline constexpr double kCourierSize = 8;
inline constexpr double kCourierChar = 0.6 * kCourierSize;
inline constexpr int kAmountWidth = 8;  // characters

inline void amount_groups(pdf_fixture::page& p, bool as_rows = false)
{
    constexpr double kLeft = 100, kTop = 700, kRow = 11, kMargin = 4;
    constexpr double kField = kAmountWidth * kCourierChar;
    const double group_width = 2 * kField + 2 * kMargin;
    const double bottom = kTop - kRow * static_cast<double>(kGroupAmounts.size() + 1) - 6;
    const double under_header = kTop - kRow - 3;
    const double right = kLeft + 2 * group_width;
    for (const double y : {kTop, under_header, bottom})
        p.line(kLeft, y, right, y, 0.5);
    for (int g = 0; g <= 2; ++g)
        p.line(kLeft + g * group_width, kTop, kLeft + g * group_width, bottom, 0.5);

    const pdf_fixture::text_style style{.face = pdf_fixture::font::courier, .size = kCourierSize};
    const auto write_row = [&](double base, const std::vector<std::string>& texts) {
        for (int g = 0; g < 2; ++g) {
            const double x = kLeft + g * group_width + kMargin;
            if (as_rows) {
                std::string line;
                for (int f = 0; f < 2; ++f) {
                    const std::string& t = texts[static_cast<std::size_t>(2 * g + f)];
                    line += std::string(static_cast<std::size_t>(kAmountWidth) - t.size(), ' ') + t;
                }
                p.text(x, base, line, style);
                continue;
            }
            for (int f = 0; f < 2; ++f) {
                const std::string& t = texts[static_cast<std::size_t>(2 * g + f)];
                const double end = x + (f + 1) * kField;
                p.text(end - kCourierChar * static_cast<double>(t.size()), base, t, style);
            }
        }
    };
    write_row(kTop - kRow + 1, kGroupHeads);
    for (std::size_t r = 0; r < kGroupAmounts.size(); ++r)
        write_row(kTop - kRow * static_cast<double>(r + 2), kGroupAmounts[r]);
}

// ---- Two ruled tables -------------------------------------------------------
//
// Two fully ruled tables, one above the other, each a column of labels and
// two columns of counts of one to three digits set flush right 4 points
// inside their column; the second table's columns lie elsewhere than the
// first's, so that each one's column rules fall inside the other's cells;
// each table has one empty cell ("" below):
//
//     first:   72 |label| 160 |   25| 215 |  156| 270
//     second:  72 |label| 130 |    6| 190 |    0| 250
//
inline const std::vector<std::vector<std::string>> kTableCounts[2] = {
    {{"Kind", "Seen", "Kept"},
     {"Ash", "25", "6"},
     {"Birch", "156", "0"},
     {"Cedar", "6", "25"},
     {"Elm", "", "156"},
     {"Fir", "12", "7"}},
    {{"Place", "Open", "Shut"},
     {"North", "6", "156"},
     {"South", "25", "0"},
     {"East", "156", "6"},
     {"West", "0", ""},
     {"Mid", "7", "12"}},
};
inline const std::vector<double> kTableRules[2] = {{72, 160, 215, 270}, {72, 130, 190, 250}};

inline void two_ruled_tables(pdf_fixture::page& p)
{
    constexpr double kSize = 8, kRow = 14, kTops[2] = {700, 560}, kInset = 4;
    for (int t = 0; t < 2; ++t) {
        const auto& rows = kTableCounts[t];
        const auto& rules = kTableRules[t];
        const double top = kTops[t];
        const double bottom = top - kRow * static_cast<double>(rows.size());
        for (std::size_t r = 0; r <= rows.size(); ++r)
            p.line(rules.front(), top - kRow * static_cast<double>(r), rules.back(),
                   top - kRow * static_cast<double>(r), 0.5);
        for (const double x : rules)
            p.line(x, top, x, bottom, 0.5);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const double base = top - kRow * static_cast<double>(r + 1) + 4;
            p.text(rules[0] + kInset, base, rows[r][0], {.size = kSize});
            for (std::size_t c = 1; c < 3; ++c) {
                if (rows[r][c].empty())
                    continue;
                // Headers are letters (about half the size each), counts digits.
                const double width = r == 0 ? 0.5 * kSize * static_cast<double>(rows[r][c].size())
                                            : 0.556 * kSize * static_cast<double>(rows[r][c].size());
                p.text(rules[c + 1] - kInset - width, base, rows[r][c], {.size = kSize});
            }
        }
    }
}

}  // namespace test_support
