// Unruled tables whose row labels and headers take more than one line or
// more than one column, for the spreadsheet and XML products' end-to-end
// tests: a row label wrapped over two lines with its row's amounts set
// between the two baselines, a label beside a row of counts and the row of
// shares under it, a group heading centred over the headings of its
// columns, and a section label alone on its row above the header row.
// Helvetica 9 points, rows 12 points apart, from y = 700 down.
#pragma once

#include "pdf_fixture.h"

#include <string>
#include <vector>

namespace test_support::headers {

inline constexpr double kSize = 9;
inline constexpr double kRow = 12;
inline constexpr double kTop = 700;
inline constexpr double kLabelLeft = 72;

// Helvetica's advance widths (per mille of the size) of the characters the
// fixtures use.
inline double helvetica_width(const std::string& text, double size = kSize)
{
    double width = 0;
    for (const char c : text) {
        int w = 556;  // digits, most lowercase letters
        switch (c) {
        case ' ': case '.': case ',': case 'f': case 't': case 'I': w = 278; break;
        case 'i': case 'j': case 'l': w = 222; break;
        case 'r': case '(': case ')': case '-': w = 333; break;
        case 'c': case 'k': case 's': case 'v': case 'x': case 'y': case 'z': case 'J': w = 500; break;
        case 'm': case 'M': w = 833; break;
        case 'w': case 'C': case 'D': case 'H': case 'N': case 'R': case 'U': w = 722; break;
        case 'A': case 'B': case 'E': case 'K': case 'P': case 'S': case 'V': case 'X': case 'Y': w = 667; break;
        case 'F': case 'T': case 'Z': w = 611; break;
        case 'G': case 'O': case 'Q': w = 778; break;
        case 'L': w = 556; break;
        case 'W': w = 944; break;
        case '%': w = 889; break;
        default: break;
        }
        width += w * size / 1000;
    }
    return width;
}

inline void right_at(pdf_fixture::page& p, double right, double base, const std::string& text)
{
    p.text(right - helvetica_width(text), base, text, {.size = kSize});
}

// A row of a table whose first cell may take two lines.
struct label_row {
    std::vector<std::string> label;    // one or two lines
    std::vector<std::string> amounts;  // right-aligned at kAmountRights
};

inline constexpr double kAmountRights[] = {250, 320};

// Two-line labels, the second line starting in lowercase, their row's
// amounts on the baseline halfway between the label's two lines, which lie
// `line_step` apart; the next row kRow under the label's last line.
//
//     Item                  Count   Weight
//     Apples                    7      1.5
//     Fresh pears and
//                              12     20.0     amounts between the lines
//     dried figs
//     Plums                   100    300.5
inline const std::vector<label_row> kWrappedLabels = {
    {{"Item"}, {"Count", "Weight"}},
    {{"Apples"}, {"7", "1.5"}},
    {{"Fresh pears and", "dried figs"}, {"12", "20.0"}},
    {{"Plums"}, {"100", "300.5"}},
    {{"Limes"}, {"3", "4.0"}},
    {{"Green and red", "grapes"}, {"45", "61.5"}},
    {{"Kiwis"}, {"15", "8.5"}},
    {{"Dates"}, {"8", "2.0"}},
    {{"Figs"}, {"21", "16.5"}},
    {{"Melons"}, {"2", "30.0"}},
    {{"Quinces"}, {"11", "9.5"}},
    {{"Cherries"}, {"64", "7.5"}},
    {{"Walnuts"}, {"5", "1.0"}},
    {{"Almonds"}, {"9", "3.5"}},
};

inline void wrapped_labels(pdf_fixture::page& p, double line_step)
{
    double base = kTop;
    for (const label_row& row : kWrappedLabels) {
        p.text(kLabelLeft, base, row.label[0], {.size = kSize});
        double amounts = base;
        if (row.label.size() > 1) {
            p.text(kLabelLeft, base - line_step, row.label[1], {.size = kSize});
            amounts = base - line_step / 2;
            base -= line_step;
        }
        for (std::size_t c = 0; c < row.amounts.size(); ++c)
            right_at(p, kAmountRights[c], amounts, row.amounts[c]);
        base -= kRow;
    }
}

// Per region a row of counts and, 12 points under it, a row of the counts'
// shares in parentheses; the region's label on the counts' baseline, or
// (`centred`) halfway between the two rows.
//
//     Region        Cases   Deaths
//     North           120       14
//                  (40.0)    (4.7)
inline const std::vector<std::vector<std::string>> kCountShareRows = {
    {"North", "120", "14", "(40.0)", "(4.7)"}, {"South", "90", "10", "(30.0)", "(3.3)"},
    {"East", "60", "7", "(20.0)", "(2.3)"},    {"West", "30", "2", "(10.0)", "(0.7)"},
};
inline const std::vector<std::string> kCountShareHeader = {"Region", "Cases", "Deaths"};

inline void count_share_rows(pdf_fixture::page& p, bool centred)
{
    p.text(kLabelLeft, kTop, kCountShareHeader[0], {.size = kSize});
    right_at(p, kAmountRights[0], kTop, kCountShareHeader[1]);
    right_at(p, kAmountRights[1], kTop, kCountShareHeader[2]);
    double base = kTop - kRow;
    for (const auto& row : kCountShareRows) {
        p.text(kLabelLeft, centred ? base - kRow / 2 : base, row[0], {.size = kSize});
        right_at(p, kAmountRights[0], base, row[1]);
        right_at(p, kAmountRights[1], base, row[2]);
        right_at(p, kAmountRights[0], base - kRow, row[3]);
        right_at(p, kAmountRights[1], base - kRow, row[4]);
        base -= 2 * kRow;
    }
}

// A group heading ("Animals") centred over the headings of its three
// columns, `heading_step` above them; the other headings stand alone on
// their row. The headings set flush right over their columns of numbers.
//
//                      Animals
//     Owner       Cats    Dogs    Fish    Total
//     Ames           1       2       0        3
inline constexpr double kGroupRights[] = {200, 250, 300, 370};
inline const std::vector<std::vector<std::string>> kGroupRows = {
    {"Owner", "Cats", "Dogs", "Fish", "Total"}, {"Ames", "1", "2", "0", "3"},  {"Brook", "0", "1", "4", "5"},
    {"Carr", "2", "0", "1", "3"},               {"Dale", "3", "1", "0", "4"},  {"Eden", "1", "1", "2", "4"},
    {"Frost", "0", "2", "6", "8"},
};
inline constexpr char kGroupHeading[] = "Animals";

inline void group_heading(pdf_fixture::page& p, double heading_step)
{
    const double left = kGroupRights[0] - helvetica_width(kGroupRows[0][1]);
    const double centre = (left + kGroupRights[2]) / 2;
    p.text(centre - helvetica_width(kGroupHeading) / 2, kTop, kGroupHeading, {.size = kSize});
    for (std::size_t r = 0; r < kGroupRows.size(); ++r) {
        const double base = kTop - heading_step - kRow * static_cast<double>(r);
        p.text(kLabelLeft, base, kGroupRows[r][0], {.size = kSize});
        for (std::size_t c = 1; c < kGroupRows[r].size(); ++c)
            right_at(p, kGroupRights[c - 1], base, kGroupRows[r][c]);
    }
}

// A section label alone on its row `label_step` above the section's
// header row, then the section's body rows.
//
//     Northern region
//     Item              Count   Weight
//     Apples                7      1.5
//     Pears                12     20.0
inline const std::vector<std::vector<std::string>> kSectionRows = {
    {"Northern region"}, {"Item", "Count", "Weight"}, {"Apples", "7", "1.5"}, {"Pears", "12", "20.0"},
    {"Limes", "3", "4.0"}, {"Plums", "100", "300.5"}, {"Kiwis", "15", "8.5"},      {"Dates", "8", "2.0"},
    {"Figs", "21", "16.5"}, {"Melons", "2", "30.0"},
};

inline void section_rows(pdf_fixture::page& p, double label_step)
{
    double base = kTop;
    for (const auto& row : kSectionRows) {
        p.text(kLabelLeft, base, row[0], {.size = kSize});
        for (std::size_t c = 1; c < row.size(); ++c)
            right_at(p, kAmountRights[c - 1], base, row[c]);
        base -= row.size() == 1 ? label_step : kRow;
    }
}

// A table whose every row label takes two lines: the first line's amounts
// on its baseline, the second line starting in lowercase, so that no two
// rows of amounts follow each other. `justified`: each first line is spread
// to kJustifiedRight, as a label column set justified does, so that the
// same word ending two first lines ("in") lies at the same place in both.
//
//     Item                                  Count   Weight
//     Money spent on goods bought  from        12     20.0
//     abroad
//     Grants paid to local groups and to        7      1.5
//     clubs
inline constexpr double kWrappedLineStep = 10;
inline constexpr double kJustifiedRight = 216;
inline const std::vector<label_row> kEveryLabelWrapped = {
    {{"Item"}, {"Count", "Weight"}},
    {{"Money spent on goods bought from", "abroad"}, {"12", "20.0"}},
    {{"Grants paid to local groups and to", "clubs"}, {"7", "1.5"}},
    {{"Loans taken out by small firms from", "banks"}, {"100", "300.5"}},
    {{"Rent paid on land and on homes in", "towns"}, {"3", "4.0"}},
    {{"Fees paid for all of the work done", "at home"}, {"45", "61.5"}},
    {{"Interest earned on savings held in", "banks"}, {"15", "8.5"}},
};
inline constexpr double kEveryLabelAmountRights[] = {280, 340};

// The line's words spread so that the last one ends at `right`.
inline void justified_line(pdf_fixture::page& p, double base, const std::string& line, double right)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : line + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    double letters = 0;
    for (const auto& w : words)
        letters += helvetica_width(w);
    const double gap = (right - kLabelLeft - letters) / static_cast<double>(words.size() - 1);
    double x = kLabelLeft;
    for (const auto& w : words) {
        p.text(x, base, w, {.size = kSize});
        x += helvetica_width(w) + gap;
    }
}

inline void every_label_wrapped(pdf_fixture::page& p, bool justified = false)
{
    double base = kTop;
    for (const label_row& row : kEveryLabelWrapped) {
        if (justified && row.label.size() > 1)
            justified_line(p, base, row.label[0], kJustifiedRight);
        else
            p.text(kLabelLeft, base, row.label[0], {.size = kSize});
        if (row.label.size() > 1)
            p.text(kLabelLeft, base - kWrappedLineStep, row.label[1], {.size = kSize});
        for (std::size_t c = 0; c < row.amounts.size(); ++c)
            right_at(p, kEveryLabelAmountRights[c], base, row.amounts[c]);
        base -= (row.label.size() > 1 ? kWrappedLineStep : 0) + kRow;
    }
}

}  // namespace test_support::headers
