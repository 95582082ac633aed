// Pages of tables as real documents draw them, for the spreadsheet and XML
// products' end-to-end tests: a table ruled only around its header and its
// total (its body rows unruled), the same with a wrapped cell, a ruled
// column of numbers with blanks between their thousands, numbers that
// show their decimals, a table whose body rows each have a rule close
// under their baseline, an unruled table of right-aligned numbers, and a
// ruled cell that spans two columns of amounts, an unruled table whose
// header has a cell of three stacked lines, a table drawn as a box per
// cell whose head stands apart from its body, and a ruled table whose head
// has two levels in one ruled row.
#pragma once

#include "pdf_fixture.h"
#include "table_fixtures_headers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace test_support {

// Three columns 100 points wide from x = 72; rows 15 points apart from the
// header's baseline at y = 700. Rules: the table's frame, the column rules
// all the way down, one rule under the header and one above the total.
inline constexpr double kTableLeft = 72;
inline constexpr double kTableColumn = 100;
inline constexpr double kTableRow = 15;
inline constexpr double kHeaderBase = 700;

inline std::string body_cell(int row, int column)
{
    return std::to_string((row + 1) * 100 + column + 1);
}

// The header row of the three-column tables below: "Name", "Count" and
// "Total" on kHeaderBase, each 5 points into its column.
inline void name_count_total_header(pdf_fixture::page& p)
{
    const char* headers[] = {"Name", "Count", "Total"};
    for (int c = 0; c < 3; ++c)
        p.text(kTableLeft + c * kTableColumn + 5, kHeaderBase, headers[c], {.size = 10});
}

// wrapped_row >= 0: that body row's first cell holds two lines, the second
// one on a baseline of its own, 7.5 points lower (the rows below move down
// by a row). The body rows in `empty_middle` leave their middle cell empty.
inline void header_body_total(pdf_fixture::page& p, int body_rows, int wrapped_row = -1,
                              const std::vector<int>& empty_middle = {})
{
    const double right = kTableLeft + 3 * kTableColumn;
    const int extra = wrapped_row >= 0 ? 1 : 0;
    const double top = kHeaderBase + 12;
    const double under_header = kHeaderBase - 5;
    const double above_total = kHeaderBase - (body_rows + extra + 1) * kTableRow + 7;
    const double total_base = above_total - 12;
    const double bottom = total_base - 5;
    for (const double y : {top, under_header, above_total, bottom})
        p.line(kTableLeft, y, right, y, 0.5);
    for (int c = 0; c <= 3; ++c)
        p.line(kTableLeft + c * kTableColumn, top, kTableLeft + c * kTableColumn, bottom, 0.5);
    name_count_total_header(p);
    double base = kHeaderBase;
    for (int r = 0; r < body_rows; ++r) {
        base -= kTableRow;
        const bool empty = std::find(empty_middle.begin(), empty_middle.end(), r) != empty_middle.end();
        for (int c = 0; c < 3; ++c)
            if (c != 1 || !empty)
                p.text(kTableLeft + c * kTableColumn + 5, base, body_cell(r, c), {.size = 10});
        if (r == wrapped_row) {
            base -= kTableRow / 2;
            p.text(kTableLeft + 5, base, "more", {.size = 10});
            base -= kTableRow / 2;
        }
    }
    for (int c = 0; c < 3; ++c)
        p.text(kTableLeft + c * kTableColumn + 5, total_base, c == 0 ? "All" : "9999", {.size = 10});
}

// A table ruled in grey, frame and column rules, three columns as in
// header_body_total, whose body rows each have a black rule 1.9 points
// under their baseline across all three columns (the grey rules make the
// table, the black ones do not join it). Only the rows in `filled_middle`
// have a middle cell: that column is sparse.
inline void rules_under_rows(pdf_fixture::page& p, int body_rows, const std::vector<int>& filled_middle)
{
    const pdf_fixture::rgb grey{0.5, 0.5, 0.5};
    const double right = kTableLeft + 3 * kTableColumn;
    const double top = kHeaderBase + 12;
    const double bottom = kHeaderBase - body_rows * kTableRow - 5;
    for (const double y : {top, kHeaderBase - 5, bottom})
        p.line(kTableLeft, y, right, y, 0.5, grey);
    for (int c = 0; c <= 3; ++c)
        p.line(kTableLeft + c * kTableColumn, top, kTableLeft + c * kTableColumn, bottom, 0.5, grey);
    name_count_total_header(p);
    double base = kHeaderBase;
    for (int r = 0; r < body_rows; ++r) {
        base -= kTableRow;
        const bool middle = std::find(filled_middle.begin(), filled_middle.end(), r) != filled_middle.end();
        for (int c = 0; c < 3; ++c)
            if (c != 1 || middle)
                p.text(kTableLeft + c * kTableColumn + 5, base, body_cell(r, c), {.size = 10});
        p.line(kTableLeft, base - 1.9, right, base - 1.9, 0.5);
    }
}

// A fully ruled column of right-aligned amounts 120 points wide, each
// drawn as its own strings ("10" and "000"), 0.36 x size apart, so that
// the thousands of the rows stack apart from their heads.
inline const std::vector<std::vector<std::string>> kAmounts = {
    {"10", "000"}, {"500", "000"}, {"10", "000"}, {"150", "000"}, {"10", "000"}, {"1"}, {"10", "000"},
};

// ruled false: the same column without any rule.
inline void amounts_column(pdf_fixture::page& p, bool ruled = true)
{
    constexpr double kLeft = 300, kRight = 420, kTop = 700, kRow = 16, kSize = 8;
    constexpr double kDigit = 0.556 * kSize;  // Helvetica's digits
    constexpr double kGap = 0.36 * kSize;
    const double bottom = kTop - kRow * static_cast<double>(kAmounts.size());
    if (ruled) {
        for (std::size_t r = 0; r <= kAmounts.size(); ++r)
            p.line(kLeft, kTop - kRow * static_cast<double>(r), kRight + 60, kTop - kRow * static_cast<double>(r),
                   0.5);
        p.line(kLeft, kTop, kLeft, bottom, 0.5);
        p.line(kRight, kTop, kRight, bottom, 0.5);
        // A second column so that the rules make a table.
        p.line(kRight + 60, kTop, kRight + 60, bottom, 0.5);
    }
    for (std::size_t r = 0; r < kAmounts.size(); ++r) {
        const double base = kTop - kRow * static_cast<double>(r + 1) + 5;
        double x = kRight - 5;
        for (auto part = kAmounts[r].rbegin(); part != kAmounts[r].rend(); ++part) {
            x -= kDigit * static_cast<double>(part->size());
            p.text(x, base, *part, {.size = kSize});
            x -= kGap;
        }
        p.text(kRight + 5, base, "x", {.size = kSize});
    }
}

// Width of a string of digits, points and commas in Helvetica.
inline double number_width(const std::string& text, double size)
{
    double width = 0;
    for (const char c : text)
        width += (c == '.' || c == ',' ? 0.278 : 0.556) * size;
    return width;
}

// An unruled table: a column of names from x = 72 and two columns of
// numbers set flush right at x = 250 and x = 330, of different widths
// ("7", "12.5", "100.0"), so that only their right edges line up; rows
// 14 points apart from the header's baseline at y = 700.
inline const std::vector<std::vector<std::string>> kRightAligned = {
    {"Fruit", "Count", "Weight"}, {"Apples", "7", "1.5"},    {"Pears", "12.5", "20.0"},
    {"Plums", "100.0", "300.5"},  {"Figs", "0", "4"},         {"Limes", "12.5", "20.0"},
    {"Dates", "100.0", "8.25"},   {"Kiwis", "3.1", "15"},     {"Grapes", "100.0", "600.0"},
};

// With a caption: the first column has no header word, and the caption
// stands at the table's top left one line (12 points) above the other
// header words.
inline constexpr char kTableCaption[] = "Table 3";

inline void right_aligned_numbers(pdf_fixture::page& p, bool caption = false)
{
    constexpr double kSize = 10, kRow = 14, kTop = 700, kCaptionStep = 12;
    constexpr double kRights[] = {250, 330};
    if (caption)
        p.text(72, kTop + kCaptionStep, kTableCaption, {.size = kSize});
    for (std::size_t r = 0; r < kRightAligned.size(); ++r) {
        const double base = kTop - kRow * static_cast<double>(r);
        const auto& row = kRightAligned[r];
        if (r > 0 || !caption)
            p.text(72, base, row[0], {.size = kSize});
        for (std::size_t c = 1; c < row.size(); ++c) {
            // The header words are letters: about half their size each.
            const double width = r == 0 ? 0.5 * kSize * static_cast<double>(row[c].size())
                                        : number_width(row[c], kSize);
            p.text(kRights[c - 1] - width, base, row[c], {.size = kSize});
        }
    }
}

// The rows of kRightAligned under a header of two cells of three words
// each, set from their left edges 8 points (three blanks) apart on one
// baseline: the first cell ends 4 points before the right edge of its
// column of numbers (x = 245), the second starts 4 points past it, over
// the column that ends at x = 325.
inline const std::vector<std::string> kCloseHeaderCells = {"Fruit", "Number of fruit", "Weight in grams"};

inline void close_header_cells(pdf_fixture::page& p)
{
    constexpr double kSize = 10, kRow = 14, kTop = 700;
    constexpr double kRights[] = {245, 325};
    // Helvetica's "Number of fruit" at 10 points is 66.1 points wide.
    constexpr double kFirstCell = 175, kSecondCell = 249;
    p.text(72, kTop, kCloseHeaderCells[0], {.size = kSize});
    p.text(kFirstCell, kTop, kCloseHeaderCells[1], {.size = kSize});
    p.text(kSecondCell, kTop, kCloseHeaderCells[2], {.size = kSize});
    for (std::size_t r = 1; r < kRightAligned.size(); ++r) {
        const double base = kTop - kRow * static_cast<double>(r);
        const auto& row = kRightAligned[r];
        p.text(72, base, row[0], {.size = kSize});
        for (std::size_t c = 1; c < row.size(); ++c)
            p.text(kRights[c - 1] - number_width(row[c], kSize), base, row[c], {.size = kSize});
    }
}

// A table ruled only across (over and under its header, under its body)
// of statistics centred under centred heads, Helvetica 10 point: labels
// from x = 82, and four columns centred at x = 300, 350, 392 and 460. The
// heads "Std. Dev." (ending at x = 369) and "Min" (starting at x = 382)
// stand 13 points apart on one baseline, over columns whose numbers,
// centred, share no edge in the gap between the heads. A caption a line
// above the header runs across the table's columns, so that the whole
// table is one block of text with it:
//
//     Table 4: Statistics of the 4,141 households in the survey of 1996.
//     ---------------------------------------------------------------
//     Variable          Mean   Std. Dev.   Min     Max
//     Age               30.5     61.1       87      90
//     Rent              0.27     0.70        0       8
inline const std::vector<std::vector<std::string>> kCentredStatistics = {
    {"Variable", "Mean", "Std. Dev.", "Min", "Max"}, {"Age", "30.5", "61.1", "87", "90"},
    {"Rent", "0.27", "0.70", "0", "8"},              {"Income", "0.94", "0.57", "0", "8"},
    {"Savings", "0.87", "0.66", "0", "8"},           {"Debt", "0.24", "0.70", "0", "8"},
    {"Children", "6.92", "5.19", "8", "3"},          {"Cars", "0.03", "0.51", "0", "8"},
    {"Households", "4,141", "2,598", "48", "38,200"},
};

inline constexpr char kStatisticsCaption[] = "Table 4: Statistics of the 4,141 households in the survey of 1996.";

inline void centred_statistics(pdf_fixture::page& p)
{
    constexpr double kSize = 10, kRow = 12, kTop = 700;
    constexpr double kCentres[] = {300, 350, 392, 460};
    const double bottom = kTop - 14 - kRow * static_cast<double>(kCentredStatistics.size() - 1) - 4;
    for (const double y : {kTop + 9, kTop - 4, bottom})
        p.line(72, y, 500, y, 0.5);
    p.text(82, kTop + 12, kStatisticsCaption, {.size = kSize});
    // The heads' places, as Helvetica sets them (about half a point per
    // letter, a point of size).
    p.text(82, kTop, kCentredStatistics[0][0], {.size = kSize});
    p.text(289, kTop, "Mean", {.size = kSize});
    p.text(328, kTop, "Std. Dev.", {.size = kSize});
    p.text(382, kTop, "Min", {.size = kSize});
    p.text(450, kTop, "Max", {.size = kSize});
    for (std::size_t r = 1; r < kCentredStatistics.size(); ++r) {
        const double base = kTop - 14 - kRow * static_cast<double>(r - 1);
        const auto& row = kCentredStatistics[r];
        p.text(82, base, row[0], {.size = kSize});
        for (std::size_t c = 1; c < row.size(); ++c)
            p.text(kCentres[c - 1] - number_width(row[c], kSize) / 2, base, row[c], {.size = kSize});
    }
}

// An unruled table as right_aligned_numbers draws it, some of its body
// rows with a second line under their first cell, 10 points lower, alone
// on its row (`under`): the wrapped rest of the cell ("the north", or
// "Smyrna" after a line that ends with a comma), or a note of its own
// ("Note"). The row after such a line is 14 points under it; a row of one
// cell is a label row ("Citrus").
struct row_with_line_under {
    std::vector<std::string> cells;
    std::string under;
};
inline const std::vector<row_with_line_under> kRowsWithLinesUnder = {
    {{"Fruit", "Count", "Weight"}, ""}, {{"Apples from", "7", "1.5"}, "the north"},
    {{"Pears", "12.5", "20.0"}, ""},    {{"Citrus"}, ""},
    {{"Limes", "12.5", "20.0"}, ""},    {{"Figs, dried,", "0", "4"}, "Smyrna"},
    {{"Plums", "100.0", "300.5"}, "Note"}, {{"Kiwis", "3.1", "15"}, ""},
    {{"Grapes", "100.0", "600.0"}, ""},
};

inline void rows_with_lines_under(pdf_fixture::page& p)
{
    constexpr double kSize = 10, kRow = 14, kUnder = 10, kTop = 700;
    constexpr double kRights[] = {250, 330};
    double base = kTop;
    for (std::size_t r = 0; r < kRowsWithLinesUnder.size(); ++r) {
        const auto& row = kRowsWithLinesUnder[r];
        p.text(72, base, row.cells[0], {.size = kSize});
        for (std::size_t c = 1; c < row.cells.size(); ++c) {
            const double width = r == 0 ? 0.5 * kSize * static_cast<double>(row.cells[c].size())
                                        : number_width(row.cells[c], kSize);
            p.text(kRights[c - 1] - width, base, row.cells[c], {.size = kSize});
        }
        if (!row.under.empty()) {
            base -= kUnder;
            p.text(72, base, row.under, {.size = kSize});
        }
        base -= kRow;
    }
}

// A table set in Courier, the first column's cells of two words one blank
// apart in every row ("40 years"), a column of amounts two blanks or more
// after it and one of shares.
inline const std::vector<std::vector<std::string>> kFixedPitchRows = {
    {"Age", "Persons", "Share"},         {"40 years", "1,087,948", "10.2"}, {"41 years", "1,022,490", "9.6"},
    {"42 years", "2,113,007", "19.8"},   {"43 years", "1,998,310", "18.7"}, {"44 years", "3,404,112", "31.9"},
    {"45 years", "312,004", "2.9"},
};

// Each row is one string: the header's words from the tenth and the
// twenty-first character, the amounts ending at the nineteenth, the shares
// at the twenty-sixth.
inline void fixed_pitch_table(pdf_fixture::page& p)
{
    constexpr double kSize = 10, kRow = 12, kTop = 700;
    constexpr std::size_t kHeaderStarts[] = {10, 21}, kEnds[] = {19, 26};
    for (std::size_t r = 0; r < kFixedPitchRows.size(); ++r) {
        const auto& row = kFixedPitchRows[r];
        std::string text = row[0];
        for (std::size_t c = 1; c < row.size(); ++c) {
            const std::size_t at = r == 0 ? kHeaderStarts[c - 1] : kEnds[c - 1] - row[c].size();
            text += std::string(at - text.size(), ' ') + row[c];
        }
        p.text(72, kTop - kRow * static_cast<double>(r), text, {.face = pdf_fixture::font::courier, .size = kSize});
    }
}

// A ruled table of three printed columns whose rule between the second
// and the third is missing: one ruled cell per row spans both columns of
// amounts, set flush right at x = 262 and x = 318, 1.15 x the size apart
// ("1,087,948 1,022,490"). The amounts of the first column set off their
// thousands by a figure space instead ("1 087 948"), when `blanks`.
inline const std::vector<std::vector<std::string>> kTwoAmountColumns = {
    {"North", "1,087,948", "1,022,490"}, {"South", "2,113,007", "1,998,310"}, {"East", "3,404,112", "3,120,004"},
    {"West", "4,250,671", "4,007,215"},  {"Centre", "5,718,300", "5,514,096"},
};

inline void amounts_in_one_ruled_cell(pdf_fixture::page& p, bool blanks = false)
{
    constexpr double kSize = 10, kRow = 14, kTop = 712, kHeader = 700;
    constexpr double kLeft = 72, kSplit = 172, kRight = 372;
    constexpr double kRights[] = {262, 318};
    const double bottom = kHeader - kRow * static_cast<double>(kTwoAmountColumns.size()) - 5;
    for (const double y : {kTop, kHeader - 5, bottom})
        p.line(kLeft, y, kRight, y, 0.5);
    for (const double x : {kLeft, kSplit, kRight})
        p.line(x, kTop, x, bottom, 0.5);
    p.text(kLeft + 5, kHeader, "Region", {.size = kSize});
    // A header across both columns: the block of its line takes the rows.
    p.text(kSplit + 5, kHeader, "Amounts of this year and of last year", {.size = kSize});
    for (std::size_t r = 0; r < kTwoAmountColumns.size(); ++r) {
        const double base = kHeader - kRow * static_cast<double>(r + 1);
        const auto& row = kTwoAmountColumns[r];
        p.text(kLeft + 5, base, row[0], {.size = kSize});
        for (std::size_t c = 1; c < row.size(); ++c) {
            std::string text = row[c];
            if (blanks && c == 1)
                std::replace(text.begin(), text.end(), ',', ' ');
            // A figure space is as wide as a digit; the writer's blank is
            // narrower, so the string is drawn group by group.
            double x = kRights[c - 1] - number_width(row[c], kSize);
            if (blanks && c == 1) {
                x = kRights[c - 1] - 9 * 0.556 * kSize;
                for (std::size_t at = 0; at < text.size(); at += 2) {
                    const std::size_t space = text.find(' ', at);
                    const std::string group = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
                    p.text(x, base, group, {.size = kSize});
                    x += (static_cast<double>(group.size()) + 1) * 0.556 * kSize;
                    if (space == std::string::npos)
                        break;
                    at = space - 1;
                }
                continue;
            }
            p.text(x, base, text, {.size = kSize});
        }
    }
}

// An unruled table of names and two columns of numbers set flush right at
// x = 250 and x = 330, rows 14 points apart; the header of the first
// column of numbers is three short lines 10 points apart ("Percent",
// "who", "borrowed"), the other header words on the baseline of its first
// line (`top`) or of its last. No rule anywhere.
inline const std::vector<std::vector<std::string>> kStackedHeaderBody = {
    {"Ames", "12.5", "40"}, {"Brook", "7.0", "310"}, {"Carr", "100.0", "8"},
    {"Dale", "3.1", "75"},  {"Eden", "0.5", "120"},  {"Frost", "45.0", "61"},
};
inline const std::vector<std::string> kStackedHeaderLines = {"Percent", "who", "borrowed"};

inline void stacked_header(pdf_fixture::page& p, bool top)
{
    constexpr double kSize = 10, kRow = 14, kStack = 10, kTop = 700;
    constexpr double kRights[] = {250, 330};
    const double last = kTop - kStack * static_cast<double>(kStackedHeaderLines.size() - 1);
    for (std::size_t k = 0; k < kStackedHeaderLines.size(); ++k) {
        const std::string& word = kStackedHeaderLines[k];
        p.text(kRights[0] - 0.5 * kSize * static_cast<double>(word.size()), kTop - kStack * static_cast<double>(k),
               word, {.size = kSize});
    }
    const double others = top ? kTop : last;
    p.text(72, others, "Name", {.size = kSize});
    p.text(kRights[1] - 0.5 * kSize * 5, others, "Count", {.size = kSize});
    for (std::size_t r = 0; r < kStackedHeaderBody.size(); ++r) {
        const double base = last - kRow * static_cast<double>(r + 1);
        const auto& row = kStackedHeaderBody[r];
        p.text(72, base, row[0], {.size = kSize});
        for (std::size_t c = 1; c < row.size(); ++c)
            p.text(kRights[c - 1] - number_width(row[c], kSize), base, row[c], {.size = kSize});
    }
}

// A table drawn as one box per cell inside a frame, as pages made from
// web tables draw them: the boxes of a row touch those of the next row
// (one rule between them), while the head's boxes end kHeadGap above the
// body's (a double rule under the head, drawn box by box):
//
//     +==================================+
//     | +-----------+ +----------------+ |   frame 2 points outside
//     | | Region    | |       Share of | |   head: 30 points high, the
//     | |           | |      all sales | |   second column's head two
//     | +-----------+ +----------------+ |   stacked lines
//     | +-----------+ +----------------+ |   kHeadGap lower
//     | | North     | |             77 | |   body rows kBoxRow high
//     | +-----------+ +----------------+ |
//     | | South     | |             46 | |
//
// Boxes from x = 74 to 220 and from 222 to 370, Helvetica 10 points, the
// amounts set flush right 8 points inside their box. Each head line lies
// more than a body row's pitch above the first body row.
inline const std::vector<std::string> kBoxedHead = {"Region", "Share of", "all sales"};
inline const std::vector<std::vector<std::string>> kBoxedBody = {
    {"North", "77"}, {"South", "46"}, {"East", "43"}, {"West", "72"}, {"Centre", "100"},
};

inline void boxed_cells_table(pdf_fixture::page& p)
{
    constexpr double kSize = 10, kWidth = 0.5, kHeadGap = 2, kBoxRow = 20, kHeadHeight = 30, kTop = 712;
    constexpr double kBoxes[][2] = {{74, 220}, {222, 370}};
    const auto box = [&](double left, double right, double top, double bottom) {
        p.line(left, top, right, top, kWidth);
        p.line(left, bottom, right, bottom, kWidth);
        p.line(left, top, left, bottom, kWidth);
        p.line(right, top, right, bottom, kWidth);
    };
    const double head_bottom = kTop - kHeadHeight;
    const double body_top = head_bottom - kHeadGap;
    const double bottom = body_top - kBoxRow * static_cast<double>(kBoxedBody.size());
    box(kBoxes[0][0] - 2, kBoxes[1][1] + 2, kTop + 2, bottom - 2);
    for (const auto& column : kBoxes) {
        box(column[0], column[1], kTop, head_bottom);
        for (std::size_t r = 0; r < kBoxedBody.size(); ++r)
            box(column[0], column[1], body_top - kBoxRow * static_cast<double>(r),
                body_top - kBoxRow * static_cast<double>(r + 1));
    }
    const double amount_right = kBoxes[1][1] - 8;
    p.text(kBoxes[0][0] + 6, kTop - 19, kBoxedHead[0], {.size = kSize});
    p.text(amount_right - 0.5 * kSize * static_cast<double>(kBoxedHead[1].size()), kTop - 13, kBoxedHead[1],
           {.size = kSize});
    p.text(amount_right - 0.5 * kSize * static_cast<double>(kBoxedHead[2].size()), kTop - 24, kBoxedHead[2],
           {.size = kSize});
    for (std::size_t r = 0; r < kBoxedBody.size(); ++r) {
        const double base = body_top - kBoxRow * static_cast<double>(r) - 14;
        p.text(kBoxes[0][0] + 6, base, kBoxedBody[r][0], {.size = kSize});
        p.text(amount_right - number_width(kBoxedBody[r][1], kSize), base, kBoxedBody[r][1], {.size = kSize});
    }
}

// A ruled table whose head has two levels in one ruled row: group heads
// over two columns each, a rule under them from the first group's left
// edge to the last one's right edge, and the uprights between the groups'
// columns starting at that rule (none parts the two groups above it):
//
//     +--------+------------------+-----------------+
//     |        |      Sales       |      Costs      |   "Sales" and "Costs"
//     | Region +--------+---------+--------+--------+   centred over their
//     |        |  2019  |  2020   |  2019  |  2020  |   groups, "Region" half
//     +--------+--------+---------+--------+--------+   way down the head
//     | North  |    120 |     130 |     80 |     95 |
//
// Columns 100 points wide from x = 72 (Region) and 80 points wide after
// it, a head 30 points high with its rule 15 points down, body rows 15
// points high; Helvetica 10 points.
inline const std::vector<std::string> kLevelGroupHeads = {"Sales", "Costs"};
inline const std::vector<std::string> kGroupColumnHeads = {"2019", "2020", "2019", "2020"};
inline const std::vector<std::vector<std::string>> kGroupedBody = {
    {"North", "120", "130", "80", "95"},
    {"South", "210", "190", "150", "140"},
    {"East", "75", "88", "60", "71"},
};

inline void two_level_head(pdf_fixture::page& p)
{
    constexpr double kSize = 10, kWidth = 0.5, kTop = 712, kHead = 30, kRowHeight = 15;
    constexpr double kLeft = 72, kLabel = 100, kColumn = 80;
    const double group_rule = kTop - kHead / 2;
    const double head_bottom = kTop - kHead;
    const double bottom = head_bottom - kRowHeight * static_cast<double>(kGroupedBody.size());
    const double right = kLeft + kLabel + 4 * kColumn;
    const auto edge = [&](int column) { return kLeft + kLabel + kColumn * (column - 1); };  // column >= 1
    for (const double y : {kTop, head_bottom})
        p.line(kLeft, y, right, y, kWidth);
    for (std::size_t r = 1; r <= kGroupedBody.size(); ++r)
        p.line(kLeft, head_bottom - kRowHeight * static_cast<double>(r), right,
               head_bottom - kRowHeight * static_cast<double>(r), kWidth);
    p.line(edge(1), group_rule, right, group_rule, kWidth);
    for (const double x : {kLeft, edge(1), right})
        p.line(x, kTop, x, bottom, kWidth);
    for (const int column : {2, 3, 4})
        p.line(edge(column), group_rule, edge(column), bottom, kWidth);
    p.text(kLeft + 5, kTop - 19, "Region", {.size = kSize});
    for (std::size_t g = 0; g < kLevelGroupHeads.size(); ++g) {
        const double centre = edge(static_cast<int>(2 * g) + 2);
        p.text(centre - 0.5 * headers::helvetica_width(kLevelGroupHeads[g], kSize), kTop - 11, kLevelGroupHeads[g], {.size = kSize});
    }
    for (std::size_t c = 0; c < kGroupColumnHeads.size(); ++c)
        p.text(edge(static_cast<int>(c) + 1) + 5, kTop - 26, kGroupColumnHeads[c], {.size = kSize});
    for (std::size_t r = 0; r < kGroupedBody.size(); ++r) {
        const double base = head_bottom - kRowHeight * static_cast<double>(r) - 11;
        const auto& row = kGroupedBody[r];
        p.text(kLeft + 5, base, row[0], {.size = kSize});
        for (std::size_t c = 1; c < row.size(); ++c)
            p.text(edge(static_cast<int>(c)) + kColumn - 5 - number_width(row[c], kSize), base, row[c], {.size = kSize});
    }
}

}  // namespace test_support
