// VNLAGENT on tables as real documents draw them: body rows that no rule
// separates are rows of their own (the rules on their outer edges only), so
// are body rows with a rule close under their baseline, a
// wrapped cell keeps its text, an amount drawn in pieces is one cell
// "10 000", numbers show the decimals the page shows, a header cell of
// stacked lines is one cell, a head boxed apart from the body is a row of
// its own, and a head of two levels in one ruled row is two rows.
#include "sheet_convert.h"

#include "pdf_fixture.h"
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class SheetTables : public vnltest::converting_test {
protected:
    // The cells of the row that holds `text`, left to right.
    static std::vector<const vnltest::read_cell*> row_of(const vnltest::read_sheet& sheet, const std::string& text)
    {
        for (const auto& [place, cell] : sheet.cells) {
            if (cell.text != text)
                continue;
            std::vector<const vnltest::read_cell*> row;
            for (const auto& [other, c] : sheet.cells)
                if (other.first == place.first && !c.text.empty())
                    row.push_back(&c);
            return row;
        }
        return {};
    }
};

TEST_F(SheetTables, BodyRowsNoRuleSeparatesAreRowsBorderedOutside)
{
    pdf_fixture::document doc;
    test_support::header_body_total(doc.add_page(612, 792), 10);
    const vnltest::read_sheet sheet = convert(doc);
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        const auto row = row_of(sheet, test_support::body_cell(r, 0));
        ASSERT_EQ(row.size(), 3u);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(row[static_cast<std::size_t>(c)]->text, test_support::body_cell(r, c));
            EXPECT_TRUE(row[static_cast<std::size_t>(c)]->number);
            // The rules under the header and above the total only.
            EXPECT_EQ(row[static_cast<std::size_t>(c)]->top_border > 0, r == 0);
            EXPECT_EQ(row[static_cast<std::size_t>(c)]->bottom_border > 0, r == 9);
        }
    }
}

TEST_F(SheetTables, AWrappedCellKeepsItsTextInOneCell)
{
    pdf_fixture::document doc;
    test_support::header_body_total(doc.add_page(612, 792), 6, 2);
    const vnltest::read_sheet sheet = convert(doc);
    const auto row = row_of(sheet, "301  more");
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[1]->text, "302");
    EXPECT_EQ(row_of(sheet, "401").size(), 3u);
}

// Body rows with a black rule 1.9 points under their baseline, across a
// table ruled in grey and one sparse column: each body row is a sheet row
// with its own cells.
TEST_F(SheetTables, RowsWithARuleCloseUnderTheirBaselineAreRows)
{
    const std::vector<int> filled_middle{0, 3};
    pdf_fixture::document doc;
    test_support::rules_under_rows(doc.add_page(612, 792), 6, filled_middle);
    const vnltest::read_sheet sheet = convert(doc);
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        std::vector<std::string> expected{test_support::body_cell(r, 0), test_support::body_cell(r, 2)};
        if (std::find(filled_middle.begin(), filled_middle.end(), r) != filled_middle.end())
            expected.insert(expected.begin() + 1, test_support::body_cell(r, 1));
        std::vector<std::string> texts;
        for (const auto* cell : row_of(sheet, test_support::body_cell(r, 0)))
            texts.push_back(cell->text);
        EXPECT_EQ(texts, expected);
    }
}

// Body rows under one ruled row, the middle column filled in three of ten:
// each body row is a sheet row with its own cells.
TEST_F(SheetTables, BodyRowsSplitWithASparseColumn)
{
    const std::vector<int> empty_middle{1, 2, 4, 5, 6, 8, 9};
    pdf_fixture::document doc;
    test_support::header_body_total(doc.add_page(612, 792), 10, -1, empty_middle);
    const vnltest::read_sheet sheet = convert(doc);
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        std::vector<std::string> expected{test_support::body_cell(r, 0), test_support::body_cell(r, 2)};
        if (std::find(empty_middle.begin(), empty_middle.end(), r) == empty_middle.end())
            expected.insert(expected.begin() + 1, test_support::body_cell(r, 1));
        std::vector<std::string> texts;
        for (const auto* cell : row_of(sheet, test_support::body_cell(r, 0)))
            texts.push_back(cell->text);
        EXPECT_EQ(texts, expected);
    }
}

// Numbers set flush right, of different widths: each printed column is
// one sheet column, in every row.
TEST_F(SheetTables, RightAlignedNumbersShareTheirColumn)
{
    pdf_fixture::document doc;
    test_support::right_aligned_numbers(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
    std::vector<std::vector<int>> columns;  // per row: the columns of its cells
    for (const auto& row : test_support::kRightAligned) {
        for (const auto& [place, cell] : sheet.cells) {
            if (cell.text != row.front())
                continue;
            std::vector<int> at;
            for (const auto& [other, c] : sheet.cells)
                if (other.first == place.first && !c.text.empty())
                    at.push_back(other.second);
            columns.push_back(at);
        }
    }
    ASSERT_EQ(columns.size(), test_support::kRightAligned.size());
    for (std::size_t r = 1; r < columns.size(); ++r)
        EXPECT_EQ(columns[r], columns.front()) << test_support::kRightAligned[r].front();
}

// In a ruled column and without rules: the thousands stack apart from
// their heads, and still each amount is one cell (in the ruled column, the
// cells of the first sheet column).
TEST_F(SheetTables, AnAmountInPiecesIsOneCell)
{
    for (const bool ruled : {true, false}) {
        SCOPED_TRACE(ruled ? "ruled" : "unruled");
        pdf_fixture::document doc;
        test_support::amounts_column(doc.add_page(612, 792), ruled);
        const vnltest::read_sheet sheet = convert(doc);
        std::vector<std::string> amounts;
        for (const auto& [place, cell] : sheet.cells)
            if ((place.second == 0 || !ruled) && !cell.text.empty() && cell.text != "x")
                amounts.push_back(cell.text);
        std::vector<std::string> expected;
        for (const auto& parts : test_support::kAmounts)
            expected.push_back(parts.size() == 2 ? parts[0] + " " + parts[1] : parts[0]);
        EXPECT_EQ(amounts, expected);
    }
}

TEST_F(SheetTables, NumbersShowTheDecimalsOfThePage)
{
    struct decimal_case {
        const char* text;
        const char* value;
        const char* format;
    };
    const decimal_case cases[] = {{"100.0", "100", "0.0"}, {"86.70", "86.7", "0.00"}, {"12", "12", ""},
                                  {"0.125", "0.125", "0.000"}};
    pdf_fixture::document doc;
    auto& page = doc.add_page(612, 792);
    double base = 700;
    for (const auto& c : cases) {
        page.text(72, base, c.text);
        base -= 20;
    }
    const vnltest::read_sheet sheet = convert(doc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto row = row_of(sheet, c.value);
        ASSERT_EQ(row.size(), 1u);
        EXPECT_TRUE(row[0]->number);
        EXPECT_EQ(row[0]->format, c.format);
    }
}

// A header cell of three stacked lines is one cell of the header's row,
// whichever line the other header words share; each body row is a row.
TEST_F(SheetTables, AStackedHeaderCellIsOneCell)
{
    for (const bool top : {true, false}) {
        SCOPED_TRACE(top ? "other header words on its first line" : "other header words on its last line");
        pdf_fixture::document doc;
        test_support::stacked_header(doc.add_page(612, 792), top);
        const vnltest::read_sheet sheet = convert(doc);
        const auto header = row_of(sheet, "Name");
        ASSERT_EQ(header.size(), 3u);
        for (const std::string& word : test_support::kStackedHeaderLines)
            EXPECT_NE(header[1]->text.find(word), std::string::npos) << header[1]->text;
        EXPECT_EQ(header[2]->text, "Count");
        for (const auto& body : test_support::kStackedHeaderBody)
            EXPECT_EQ(row_of(sheet, body.front()).size(), body.size()) << body.front();
    }
}

// A caption at the table's top left, one line above the header words of
// the columns further right, is a row of its own, and the header words
// stand over their numbers.
TEST_F(SheetTables, ACaptionALineAboveTheHeaderIsARowOfItsOwn)
{
    pdf_fixture::document doc;
    test_support::right_aligned_numbers(doc.add_page(612, 792), true);
    const vnltest::read_sheet sheet = convert(doc);
    EXPECT_EQ(row_of(sheet, test_support::kTableCaption).size(), 1u);
    const auto& table = test_support::kRightAligned;
    const auto header = row_of(sheet, table[0][1]);
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[1]->text, table[0][2]);
    for (std::size_t r = 1; r < table.size(); ++r)
        EXPECT_EQ(row_of(sheet, table[r][0]).size(), 3u) << table[r][0];
}

// Two header cells three blanks apart on one baseline, the edge of a
// column of numbers between them: each stands in the column of its numbers.
TEST_F(SheetTables, CloseHeaderCellsOverTwoColumnsStayApart)
{
    pdf_fixture::document doc;
    test_support::close_header_cells(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
    const auto& header = test_support::kCloseHeaderCells;
    const auto& table = test_support::kRightAligned;
    std::vector<int> header_columns;
    for (const std::string& text : header)
        for (const auto& [place, cell] : sheet.cells)
            if (cell.text == text)
                header_columns.push_back(place.second);
    ASSERT_EQ(header_columns.size(), header.size());
    const auto body = row_of(sheet, table[1][0]);
    ASSERT_EQ(body.size(), 3u);
    for (const auto& [place, cell] : sheet.cells) {
        for (std::size_t c = 1; c < 3; ++c) {
            if (&cell == body[c]) {
                EXPECT_EQ(place.second, header_columns[c]) << cell.text;
            }
        }
    }
}

// Heads centred over columns of centred numbers, two of them 12 points
// apart, whose numbers share no edge between them: each head a cell of
// its own, in the sheet column of its numbers.
TEST_F(SheetTables, CentredHeadsOverCentredColumnsStayApart)
{
    pdf_fixture::document doc;
    test_support::centred_statistics(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
    const auto& heads = test_support::kCentredStatistics[0];
    const auto& first = test_support::kCentredStatistics[1];  // numbers a workbook reads back as written
    const auto column_of = [&sheet](const std::string& text) {
        for (const auto& [place, cell] : sheet.cells)
            if (cell.text == text)
                return place.second;
        return -1;
    };
    for (std::size_t c = 1; c < heads.size(); ++c) {
        SCOPED_TRACE(heads[c]);
        EXPECT_GE(column_of(heads[c]), 0);
        EXPECT_EQ(column_of(heads[c]), column_of(first[c]));
    }
}

// A line under a body row's first cell, alone on its row and closer than
// a row step, continues the cell when it reads as the cell's wrapped rest;
// a note that starts with a capital, and a label row, are rows of their
// own.
TEST_F(SheetTables, AWrappedLineUnderABodyCellContinuesIt)
{
    pdf_fixture::document doc;
    test_support::rows_with_lines_under(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
    struct row_case {
        const char* first;
        std::size_t cells;
    };
    const row_case cases[] = {{"Apples from  the north", 3}, {"Figs, dried,  Smyrna", 3}, {"Plums", 3},
                              {"Note", 1},                   {"Citrus", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(row_of(sheet, c.first).size(), c.cells) << c.first;
}

// A fixed-pitch table whose first column's cells are two words one blank
// apart in every row ("40 years"): one cell each, beside its row's others.
TEST_F(SheetTables, WordsOneBlankApartInEveryRowAreOneCell)
{
    pdf_fixture::document doc;
    test_support::fixed_pitch_table(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
    for (std::size_t r = 1; r < test_support::kFixedPitchRows.size(); ++r) {
        const auto& expected = test_support::kFixedPitchRows[r];
        EXPECT_EQ(row_of(sheet, expected[0]).size(), expected.size()) << expected[0];
    }
}

// A table of a box per cell whose head's boxes stand a little above the
// body's (a double rule under the head, drawn box by box): the head is a
// row of its own, its two stacked lines one cell; the first body row keeps
// its cells, its amount a number, like every body row.
TEST_F(SheetTables, AHeadBoxedApartFromTheBodyIsARowOfItsOwn)
{
    pdf_fixture::document doc;
    test_support::boxed_cells_table(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
    const auto& head = test_support::kBoxedHead;
    const auto head_row = row_of(sheet, head[0]);
    ASSERT_EQ(head_row.size(), 2u);
    EXPECT_EQ(head_row[1]->text, head[1] + "  " + head[2]);
    for (const auto& body : test_support::kBoxedBody) {
        SCOPED_TRACE(body[0]);
        const auto row = row_of(sheet, body[0]);
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[1]->text, body[1]);
        EXPECT_TRUE(row[1]->number);
    }
}

// A ruled table whose head has two levels in one ruled row (group heads
// over two columns each, a rule under them, the uprights between their
// columns starting at it): the group heads are a row of their own, each
// one cell merged over its group's columns, their columns' heads the row
// under it, and the body rows keep their cells.
TEST_F(SheetTables, AHeadOfTwoLevelsIsTwoRowsItsGroupHeadsOverTheirColumns)
{
    pdf_fixture::document doc;
    test_support::two_level_head(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
    const auto groups = row_of(sheet, "Region");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1]->text, test_support::kLevelGroupHeads[0]);
    EXPECT_EQ(groups[2]->text, test_support::kLevelGroupHeads[1]);
    // Each group head is merged over the sheet columns of its two columns'
    // heads, the group to its right starting after them.
    std::vector<int> head_columns;
    int head_row = -1;
    for (const auto& [place, cell] : sheet.cells)
        if (cell.text == test_support::kGroupColumnHeads[0] || cell.text == test_support::kGroupColumnHeads[1]) {
            head_columns.push_back(place.second);
            head_row = place.first;
        }
    ASSERT_EQ(head_columns.size(), 4u);
    for (std::size_t g = 0; g < test_support::kLevelGroupHeads.size(); ++g) {
        SCOPED_TRACE(test_support::kLevelGroupHeads[g]);
        const auto merged = std::find_if(sheet.merges.begin(), sheet.merges.end(), [&](const std::vector<int>& m) {
            return m[0] == head_row - 1 && m[2] == head_columns[2 * g];
        });
        ASSERT_NE(merged, sheet.merges.end());
        EXPECT_GE((*merged)[3], head_columns[2 * g + 1]);
        EXPECT_LT((*merged)[3], g + 1 < test_support::kLevelGroupHeads.size() ? head_columns[2 * g + 2] : 1000);
    }
    for (const auto& body : test_support::kGroupedBody)
        EXPECT_EQ(row_of(sheet, body[0]).size(), body.size()) << body[0];
}

}  // namespace
