// A table ruled by its columns only: uprights at x = 150, 210, ..., 450
// (five columns 60 points wide), a box around the header, body rows 12
// points apart with no rule between them, a ruled total row, and the row
// labels at x = 60, left of the frame. Columns 0 and 1 are filled in every
// body row, column 2 every third row with a 6 point "(1)" set 2 points
// above the amount's baseline after it, columns 3 and 4 every second row.
//
//            |Sales|Costs|Notes|Stock|Loans|   header, boxed
//            +-----+-----+-----+-----+-----+
//   Ames     |1,101|1,202|1,303|1,404|1,505|
//   Brook    |2,101|2,202|     |     |     |   no rule between body rows
//   Carr     |3,101|3,202|     |3,404|3,505|
//   ...
//            +-----+-----+-----+-----+-----+
//   Total    |9,999|9,999|     |     |     |   ruled total row
//            +-----+-----+-----+-----+-----+
#pragma once

#include "pdf_fixture.h"
#include "table_fixtures.h"

#include <string>
#include <vector>

namespace test_support {

inline constexpr double kFrameLeft = 150;
inline constexpr double kFrameColumn = 60;
inline constexpr int kFrameColumns = 5;
inline constexpr double kFrameTop = 692;        // 100 points under the page's top
inline constexpr double kFrameUnderHeader = 668; // 124 points under it
inline constexpr double kFrameRow = 12;
inline constexpr double kFrameSize = 8;
inline constexpr double kFrameMarkSize = 6;
inline constexpr double kFrameLabelX = 60;
inline const std::vector<std::string> kFrameHeader = {"Sales", "Costs", "Notes", "Stock", "Loans"};
inline const std::vector<std::string> kFrameLabels = {"Ames", "Brook", "Carr", "Dale", "Eden",
                                                      "Frost", "Glen", "Hart", "Isle"};
inline constexpr char kFrameMark[] = "(1)";

// The body cell's amount ("" where the column leaves the row empty).
inline std::string frame_amount(int row, int column)
{
    const bool filled = column < 2 || (column == 2 && row % 3 == 0) || (column > 2 && row % 2 == 0);
    if (!filled)
        return "";
    return std::to_string(row + 1) + "," + std::to_string(100 * (column + 1) + row + 1);
}

inline bool frame_marked(int row, int column)
{
    return column == 2 && row % 3 == 0;
}

// Rules beyond the columns': a rule under every body row, and the
// header's rule run on to the left under the row labels, a rule of its own
// from the labels' start to the frame (the frame's thin rules drawn 0.96
// points wide, the rows' and the run-on rule's 0.48):
//
//            |Sales|Costs|Notes|Stock|Loans|
//   ---------+-----+-----+-----+-----+-----+   run on
//   Ames     |1,101|1,202|1,303|1,404|1,505|
//            +-----+-----+-----+-----+-----+   rows ruled
//   Brook    |2,101|2,202|     |     |     |
struct frame_rules {
    bool rows = false;
    bool run_on = false;
};
inline constexpr double kFrameRuleWidth = 0.96;
inline constexpr double kFrameThinRuleWidth = 0.48;

// with_labels false: the same table without its row labels. mark_rise:
// points the marks' baseline lies above the amounts' (negative: below);
// mark_gap: points between an amount and its mark (1: the mark joins the
// amount's line; 4 and more: a line of its own).
inline void column_ruled_table(pdf_fixture::page& p, bool with_labels = true, double mark_rise = 2,
                               double mark_gap = 1, frame_rules more = {})
{
    const int rows = static_cast<int>(kFrameLabels.size());
    const double right = kFrameLeft + kFrameColumn * kFrameColumns;
    const double first_base = kFrameUnderHeader - kFrameRow;
    const double last_base = first_base - kFrameRow * (rows - 1);
    const double above_total = last_base - 5;
    const double total_base = above_total - 10;
    const double bottom = total_base - 5;
    const bool thick = more.rows || more.run_on;
    const double width = thick ? kFrameRuleWidth : 0.5;
    for (const double y : {kFrameTop, kFrameUnderHeader, above_total, bottom})
        p.line(kFrameLeft, y, right, y, width);
    if (more.rows)
        for (int r = 0; r + 1 < rows; ++r) {
            const double y = first_base - kFrameRow * r - 4;
            p.line(kFrameLeft, y, right, y, kFrameThinRuleWidth);
        }
    if (more.run_on)
        p.line(kFrameLabelX, kFrameUnderHeader, kFrameLeft, kFrameUnderHeader, kFrameThinRuleWidth);
    for (int c = 0; c <= kFrameColumns; ++c)
        p.line(kFrameLeft + c * kFrameColumn, kFrameTop, kFrameLeft + c * kFrameColumn, bottom, width);

    const auto set_right = [&p, mark_rise, mark_gap](int column, double base, const std::string& text, bool mark) {
        const double column_right = kFrameLeft + (column + 1) * kFrameColumn;
        const double mark_width = number_width("111", kFrameMarkSize) + 1;  // "(1)" is about that wide
        const double end = column_right - 4 - (mark ? mark_width + mark_gap : 0);
        p.text(end - number_width(text, kFrameSize), base, text, {.size = kFrameSize});
        if (mark)
            p.text(end + mark_gap, base + mark_rise, kFrameMark, {.size = kFrameMarkSize});
    };
    for (int c = 0; c < kFrameColumns; ++c)
        p.text(kFrameLeft + c * kFrameColumn + 4, kFrameUnderHeader + 7, kFrameHeader[static_cast<std::size_t>(c)],
               {.size = kFrameSize});
    for (int r = 0; r < rows; ++r) {
        const double base = first_base - kFrameRow * r;
        if (with_labels)
            p.text(kFrameLabelX, base, kFrameLabels[static_cast<std::size_t>(r)], {.size = kFrameSize});
        for (int c = 0; c < kFrameColumns; ++c) {
            const std::string amount = frame_amount(r, c);
            if (!amount.empty())
                set_right(c, base, amount, frame_marked(r, c));
        }
    }
    if (with_labels)
        p.text(kFrameLabelX, total_base, "Total", {.size = kFrameSize});
    set_right(0, total_base, "9,999", false);
    set_right(1, total_base, "8,888", false);
}

// The same frame four columns wide, the names in its first column: the
// third body row's name wraps onto the next baseline, a full row lower
// ("Carr of" / "the north"), and one body row holds a single amount, in
// the last column, alone on its baseline. An empty name: no name.
struct lone_row {
    std::string name;
    std::vector<std::string> amounts;  // "" where the row leaves the cell empty
};
inline const std::vector<lone_row> kLoneRows = {
    {"Ames", {"1,101", "1,201", "1,301"}}, {"Brook", {"2,102", "2,202", "2,302"}},
    {"Carr of", {"3,103", "3,203", "3,303"}}, {"the north", {"", "", ""}},
    {"Dale", {"4,104", "4,204", "4,304"}}, {"", {"", "", "5,305"}},
    {"Eden", {"6,106", "6,206", "6,306"}},
};

inline void wrapped_name_and_lone_amount(pdf_fixture::page& p)
{
    constexpr int kColumns = 4;
    const int rows = static_cast<int>(kLoneRows.size());
    const double right = kFrameLeft + kFrameColumn * kColumns;
    const double first_base = kFrameUnderHeader - kFrameRow;
    const double bottom = first_base - kFrameRow * (rows - 1) - 5;
    for (const double y : {kFrameTop, kFrameUnderHeader, bottom})
        p.line(kFrameLeft, y, right, y, 0.5);
    for (int c = 0; c <= kColumns; ++c)
        p.line(kFrameLeft + c * kFrameColumn, kFrameTop, kFrameLeft + c * kFrameColumn, bottom, 0.5);
    for (int c = 0; c < kColumns; ++c)
        p.text(kFrameLeft + c * kFrameColumn + 4, kFrameUnderHeader + 7, kFrameHeader[static_cast<std::size_t>(c)],
               {.size = kFrameSize});
    for (int r = 0; r < rows; ++r) {
        const double base = first_base - kFrameRow * r;
        const lone_row& row = kLoneRows[static_cast<std::size_t>(r)];
        if (!row.name.empty())
            p.text(kFrameLeft + 4, base, row.name, {.size = kFrameSize});
        for (std::size_t c = 0; c < row.amounts.size(); ++c) {
            const std::string& amount = row.amounts[c];
            const double column_right = kFrameLeft + (static_cast<double>(c) + 2) * kFrameColumn;
            if (!amount.empty())
                p.text(column_right - 4 - number_width(amount, kFrameSize), base, amount, {.size = kFrameSize});
        }
    }
}

// A ruled table of three columns (names, counts, shares) at x = 330 to
// 540, its rows 12.3 points apart, beside a paragraph of running text at
// x = 72 whose lines, 13.8 points apart, start above the table and end
// below it: four of the eight lines beside the table fall on a row's
// baseline (within 3 points), the others between rows.
inline const std::vector<std::string> kBesideText = {
    "The survey asked each of the households in the", "district how often they had moved in the past",
    "ten years and for what reason they had moved on", "each time; the answers of those who moved are",
    "set out by the kind of place they came from in", "the table beside this text, with the number of",
    "households in each group and the share of them", "that gave work as the main reason for the move",
    "in the years of the survey. Most of those that", "came from the towns of the coast moved for the",
    "sake of work, while those from the hill farms", "gave the schools of their children as reason,",
    "and a few of them the care of parents who were", "living in the towns of the district already."};
inline const std::vector<std::vector<std::string>> kBesideTable = {
    {"Place", "Count", "Share"},  {"Coast towns", "40", "58.9"}, {"Hill farms", "45", "35.8"},
    {"River valley", "64", "49.8"}, {"Islands", "48", "60.1"},    {"Mining towns", "98", "8.9"},
    {"Forest", "4", "4.6"},        {"All", "299", "37.5"}};

inline void table_beside_text(pdf_fixture::page& p)
{
    constexpr double kTop = 470;
    constexpr double kPitch = 12.3;
    constexpr double kTextPitch = 13.8;
    constexpr double kSize = 10;
    const std::vector<double> columns = {330, 470, 510, 540};
    // A rule over the header, and one 2 points under the top of each row.
    const double bottom = kTop - 2 - kPitch * static_cast<double>(kBesideTable.size());
    for (std::size_t r = 0; r <= kBesideTable.size(); ++r) {
        const double y = r == 0 ? kTop : kTop - 2 - kPitch * static_cast<double>(r);
        p.line(columns.front(), y, columns.back(), y, 0.5);
    }
    for (const double x : columns)
        p.line(x, kTop, x, bottom, 0.5);
    for (std::size_t r = 0; r < kBesideTable.size(); ++r) {
        const double base = kTop - 10 - kPitch * static_cast<double>(r);
        const auto& row = kBesideTable[r];
        p.text(columns[0] + 4, base, row[0], {.size = kSize});
        for (std::size_t c = 1; c < row.size(); ++c)
            p.text(columns[c + 1] - 4 - number_width(row[c], kSize), base, row[c], {.size = kSize});
    }
    for (std::size_t k = 0; k < kBesideText.size(); ++k)
        p.text(72, kTop + 26 - kTextPitch * static_cast<double>(k), kBesideText[k], {.size = kSize});
}

}  // namespace test_support
