// Tables whose printed columns do not follow their ruled ones, for the
// spreadsheet and XML products' end-to-end tests: a fixed-pitch table of
// amounts with rules only between groups of two columns (with and without
// the groups' names over them), a table ruled round pairs of its rows with
// unruled rows between them, and two fully
// ruled tables of right-aligned counts on one page, their columns at
// different places.
#pragma once

#include "pdf_fixture.h"
#include "table_fixtures.h"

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

// ---- Named groups ----------------------------------------------------------
//
// The same kind of table, Courier 8 pt, two ruled groups of two printed
// columns each (rules at x = 56, 84.8, 168.6 and 246.4), a label column
// before them, and each group's name on a line over its heads; the second
// group's name starts 3 points left of the rule before it, across it, and
// the widest amounts of that group start less than 2 points after the
// rule:
//
//     +----+--------Pets-------+Farm-------------+
//     |Band|    Cats     Dogs  |    Hens   Goats  |
//     +----+-------------------+-----------------+
//     |B-1 | 514,002  961,168  |     196     619 |
//     |B-3 |     690      326  |251,262  423,466 |
inline const std::vector<std::string> kNamedGroupNames = {"Pets", "Farm"};
inline const std::vector<std::string> kNamedGroupHeads = {"Cats", "Dogs", "Hens", "Goats"};
inline const std::vector<std::vector<std::string>> kNamedGroupAmounts = {
    {"514,002", "961,168", "196", "619"},     {"544", "192", "946", "745"},
    {"690", "326", "251,262", "423,466"},     {"935", "695", "674,351", "162,496"},
    {"813,451", "588,218", "564", "913"},     {"414,834", "46,020", "394", "55,804"},
    {"255", "901,710", "456,644", "620,801"}, {"916", "830,901", "866,676", "706,020"},
};

inline void named_amount_groups(pdf_fixture::page& p)
{
    constexpr double kTop = 710, kUnderHeader = 688, kRow = 11;
    const std::vector<double> rules = {56, 84.8, 168.6, 246.4};
    const std::vector<double> rights = {127.2, 165.6, 204.0, 242.4};  // of the printed columns
    const double bottom = kUnderHeader - kRow * static_cast<double>(kNamedGroupAmounts.size()) - 2;
    for (const double y : {kTop, kUnderHeader, bottom})
        p.line(rules.front(), y, rules.back(), y, 0.5);
    for (const double x : rules)
        p.line(x, kTop, x, bottom, 0.5);

    const pdf_fixture::text_style style{.face = pdf_fixture::font::courier, .size = kCourierSize};
    const auto width = [](const std::string& t) { return kCourierChar * static_cast<double>(t.size()); };
    p.text(88.8, kTop - 8, kNamedGroupNames[0], style);
    p.text(rules[2] - 3, kTop - 8, kNamedGroupNames[1], style);
    p.text(60, kTop - 18, "Band", style);
    for (std::size_t c = 0; c < kNamedGroupHeads.size(); ++c)
        p.text(rights[c] - width(kNamedGroupHeads[c]) - 2 * kCourierChar, kTop - 18, kNamedGroupHeads[c], style);
    for (std::size_t r = 0; r < kNamedGroupAmounts.size(); ++r) {
        const double base = kUnderHeader - 10 - kRow * static_cast<double>(r);
        p.text(60, base, "B-" + std::to_string(r + 1), style);
        for (std::size_t c = 0; c < rights.size(); ++c)
            p.text(rights[c] - width(kNamedGroupAmounts[r][c]), base, kNamedGroupAmounts[r][c], style);
    }
}

// ---- Ruled pairs of rows and bands between them ------------------------------
//
// One printed table whose rows come in ruled pairs (a frame with its
// column rules round each pair, at x = 57, 165, 228, 291 and 365), each
// pair between two rows with no rule round them, the header above the
// first; Helvetica 8 point, labels from x = 59, each amount centred in
// its column (at x = 196.5, 259.5 and 328), the heads starting inside
// their columns. A column's amounts stand one under the other in every
// row, ruled or not:
//
//     Item         Share    Growth    Total      no rules
//     Ames          5.3       5.3     21.5       no rules
//   +-----------+--------+--------+--------+
//   | Brook     |   0.3  |   4.2  |  62.5  |     a ruled pair
//   | Carr      |   0.3  |   5.1  |  14.3  |
//   +-----------+--------+--------+--------+
//     Dale          0.0       4.5     46.4       no rules
//
// Rows 2-3, 5-6 and 8-9 of kBandRows are ruled pairs.
inline const std::vector<double> kBandRules = {57, 165, 228, 291, 365};
inline const std::vector<std::vector<std::string>> kBandRows = {
    {"Item", "Share", "Growth", "Total"}, {"Ames", "5.3", "5.3", "21.5"},   {"Brook", "0.3", "4.2", "62.5"},
    {"Carr", "0.3", "5.1", "14.3"},      {"Dale", "0.0", "4.5", "46.4"},   {"Eden", "0.0", "9.7", "65.7"},
    {"Frost", "0.1", "5.3", "35.6"},     {"Glen", "0.4", "6.7", "55.1"},   {"Hart", "0.0", "9.4", "35.6"},
    {"Isle", "0.8", "40.9", "88.4"}};

//
// stacked: the ruled pairs follow each other, rows 2 to 7, with rows
// without rules only above them and below them (rows 1, 8 and 9); the
// middle pair has no such row next to it.
inline void ruled_pairs_and_bands(pdf_fixture::page& p, bool stacked = false)
{
    constexpr double kSize = 8, kRow = 14, kTop = 660;
    const auto base_of = [](std::size_t r) { return kTop - kRow * static_cast<double>(r); };
    const std::vector<std::size_t> pairs = stacked ? std::vector<std::size_t>{2, 4, 6} : std::vector<std::size_t>{2, 5, 8};
    for (const std::size_t r : pairs) {
        const double top = base_of(r) + 8.5;  // stacked frames stay 3 points apart
        const double bottom = base_of(r + 1) - 2.5;
        for (const double y : {top, base_of(r) - 4.5, bottom})
            p.line(kBandRules.front(), y, kBandRules.back(), y, 0.5);
        for (const double x : kBandRules)
            p.line(x, top, x, bottom, 0.5);
    }
    const double heads[] = {175.5, 234.5, 316.5};
    const double centres[] = {196.5, 259.5, 328};
    for (std::size_t r = 0; r < kBandRows.size(); ++r) {
        const auto& row = kBandRows[r];
        p.text(59, base_of(r), row[0], {.size = kSize});
        for (std::size_t c = 1; c < row.size(); ++c) {
            const double x = r == 0 ? heads[c - 1] : centres[c - 1] - number_width(row[c], kSize) / 2;
            p.text(x, base_of(r), row[c], {.size = kSize});
        }
    }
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
