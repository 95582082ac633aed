// QLNAGENT on tables as real documents draw them: body rows that no rule
// separates are rows of their own, so are body rows with a rule close under
// their baseline, a wrapped cell keeps its text, a ruled cell over two
// columns of amounts gives a cell per column, an amount drawn in pieces is
// one line of its cell, a header cell of stacked lines is one cell, a head
// boxed apart from the body is a row of its own, and a head of two levels
// in one ruled row is two rows.
#include "pdf_fixture.h"
#include "xml_grid.h"
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using xml_grid::rows;

class XmlTables : public xml_grid::converting_test {};

// The grid holds the expected rows one after the other.
testing::AssertionResult holds_rows(const rows& grid, const rows& expected)
{
    if (std::search(grid.begin(), grid.end(), expected.begin(), expected.end()) != grid.end())
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "the grid's rows:";
    for (const auto& row : grid) {
        failure << "\n ";
        for (const auto& text : row)
            failure << " [" << text << "]";
    }
    return failure;
}

TEST_F(XmlTables, BodyRowsNoRuleSeparatesAreRows)
{
    pdf_fixture::document doc;
    test_support::header_body_total(doc.add_page(612, 792), 10);
    const rows grid = convert(doc);
    ASSERT_EQ(grid.size(), 12u);  // header, ten body rows, total
    EXPECT_EQ(grid.front(), (std::vector<std::string>{"Name", "Count", "Total"}));
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(grid[static_cast<std::size_t>(r) + 1],
                  (std::vector<std::string>{test_support::body_cell(r, 0), test_support::body_cell(r, 1),
                                            test_support::body_cell(r, 2)}));
    EXPECT_EQ(grid.back(), (std::vector<std::string>{"All", "9999", "9999"}));
}

// Body rows under one ruled row whose middle column is sparse: the rows
// still split at the baselines the full columns share, the sparse cells in
// their rows; a wrapped cell still keeps its text.
TEST_F(XmlTables, BodyRowsSplitWithASparseColumn)
{
    struct sparse_case {
        const char* name;
        int wrapped_row;
        std::vector<int> empty_middle;
    };
    const sparse_case cases[] = {{"middle filled in rows 0, 3 and 7", -1, {1, 2, 4, 5, 6, 8, 9}},
                                 {"middle filled in the first and the last row", -1, {1, 2, 3, 4, 5, 6, 7, 8}},
                                 {"and a wrapped cell", 4, {1, 2, 4, 5, 6, 8, 9}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf_fixture::document doc;
        test_support::header_body_total(doc.add_page(612, 792), 10, c.wrapped_row, c.empty_middle);
        const rows grid = convert(doc);
        ASSERT_EQ(grid.size(), 12u);
        for (int r = 0; r < 10; ++r) {
            const bool empty = std::find(c.empty_middle.begin(), c.empty_middle.end(), r) != c.empty_middle.end();
            const std::string first = test_support::body_cell(r, 0) + (r == c.wrapped_row ? "  more" : "");
            EXPECT_EQ(grid[static_cast<std::size_t>(r) + 1],
                      (std::vector<std::string>{first, empty ? "" : test_support::body_cell(r, 1),
                                                test_support::body_cell(r, 2)}))
                << r;
        }
    }
}

TEST_F(XmlTables, AWrappedCellKeepsItsTextInOneCell)
{
    pdf_fixture::document doc;
    test_support::header_body_total(doc.add_page(612, 792), 6, 2);
    const rows grid = convert(doc);
    ASSERT_EQ(grid.size(), 8u);
    EXPECT_EQ(grid[3], (std::vector<std::string>{"301  more", "302", "303"}));
    EXPECT_EQ(grid[4], (std::vector<std::string>{"401", "402", "403"}));
}

TEST_F(XmlTables, TwoWrappedHeaderCellsStayOneRow)
{
    // Two rows only: no split below three shared baselines.
    pdf_fixture::document doc;
    test_support::header_body_total(doc.add_page(612, 792), 2);
    const rows grid = convert(doc);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_EQ(grid[1], (std::vector<std::string>{"101  201", "102  202", "103  203"}));
}

// Body rows with a black rule 1.9 points under their baseline, across a
// table ruled in grey: the rules run along the rows (they cross the column
// rules), they underline nothing, and each body row is a row of the grid,
// whether every column is filled or one is sparse.
TEST_F(XmlTables, RowsWithARuleCloseUnderTheirBaselineAreRows)
{
    struct sparse_case {
        const char* name;
        std::vector<int> filled_middle;
    };
    const sparse_case cases[] = {{"every middle cell filled", {0, 1, 2, 3, 4, 5}},
                                 {"middle column sparse", {0, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf_fixture::document doc;
        test_support::rules_under_rows(doc.add_page(612, 792), 6, c.filled_middle);
        const rows grid = convert(doc);
        ASSERT_EQ(grid.size(), 7u);
        EXPECT_EQ(grid.front(), (std::vector<std::string>{"Name", "Count", "Total"}));
        for (int r = 0; r < 6; ++r) {
            const bool middle =
                std::find(c.filled_middle.begin(), c.filled_middle.end(), r) != c.filled_middle.end();
            EXPECT_EQ(grid[static_cast<std::size_t>(r) + 1],
                      (std::vector<std::string>{test_support::body_cell(r, 0),
                                                middle ? test_support::body_cell(r, 1) : "",
                                                test_support::body_cell(r, 2)}))
                << r;
        }
    }
}

// A ruled cell spanning two printed columns of amounts, 1.15 x the size
// apart, under a header across both: each amount is a cell of its own, and
// an amount whose thousands a figure space sets off stays one.
TEST_F(XmlTables, ARuledCellOverTwoColumnsGivesACellPerColumn)
{
    struct blank_case {
        const char* name;
        bool blanks;
    };
    for (const auto& c : {blank_case{"thousands set off by commas", false},
                          blank_case{"thousands set off by figure spaces", true}}) {
        SCOPED_TRACE(c.name);
        pdf_fixture::document doc;
        test_support::amounts_in_one_ruled_cell(doc.add_page(612, 792), c.blanks);
        const rows grid = convert(doc);
        for (const auto& row : test_support::kTwoAmountColumns) {
            std::string first = row[1];
            if (c.blanks)
                std::replace(first.begin(), first.end(), ',', ' ');
            const std::vector<std::string> expected{row[0], first, row[2]};
            EXPECT_NE(std::find(grid.begin(), grid.end(), expected), grid.end()) << row[0];
        }
    }
}

TEST_F(XmlTables, AnAmountInPiecesIsOneLineOfItsCell)
{
    pdf_fixture::document doc;
    test_support::amounts_column(doc.add_page(612, 792));
    const rows grid = convert(doc);
    std::vector<std::string> amounts;
    for (const auto& row : grid)
        if (!row.empty())
            amounts.push_back(row.front());
    std::vector<std::string> expected;
    for (const auto& parts : test_support::kAmounts)
        expected.push_back(parts.size() == 2 ? parts[0] + " " + parts[1] : parts[0]);
    EXPECT_EQ(amounts, expected);
}

// A header cell of three stacked lines above a column of numbers is one
// cell of the header row, whichever line the other header words share;
// the body rows below, closer to each other than a row apart, stay rows.
TEST_F(XmlTables, AStackedHeaderCellIsOneCell)
{
    for (const bool top : {true, false}) {
        SCOPED_TRACE(top ? "other header words on its first line" : "other header words on its last line");
        pdf_fixture::document doc;
        test_support::stacked_header(doc.add_page(612, 792), top);
        const rows grid = convert(doc);
        ASSERT_EQ(grid.size(), test_support::kStackedHeaderBody.size() + 1);
        EXPECT_EQ(grid.front(), (std::vector<std::string>{"Name", "Percent  who  borrowed", "Count"}));
        for (std::size_t r = 0; r < test_support::kStackedHeaderBody.size(); ++r)
            EXPECT_EQ(grid[r + 1], test_support::kStackedHeaderBody[r]) << r;
    }
}

// A caption at the table's top left, one line above the header words of
// the columns further right, is a row of its own above the header's.
TEST_F(XmlTables, ACaptionALineAboveTheHeaderIsARowOfItsOwn)
{
    pdf_fixture::document doc;
    test_support::right_aligned_numbers(doc.add_page(612, 792), true);
    const rows grid = convert(doc);
    const auto& table = test_support::kRightAligned;
    ASSERT_EQ(grid.size(), table.size() + 1);
    EXPECT_EQ(grid[0], (std::vector<std::string>{test_support::kTableCaption}));
    EXPECT_EQ(grid[1], (std::vector<std::string>{table[0][1], table[0][2]}));
    for (std::size_t r = 1; r < table.size(); ++r)
        EXPECT_EQ(grid[r + 1], table[r]) << r;
}

// Two header cells three blanks apart on one baseline, the edge of a
// column of numbers between them: two cells of the header row.
TEST_F(XmlTables, CloseHeaderCellsOverTwoColumnsStayApart)
{
    pdf_fixture::document doc;
    test_support::close_header_cells(doc.add_page(612, 792));
    const rows grid = convert(doc);
    const auto& table = test_support::kRightAligned;
    ASSERT_EQ(grid.size(), table.size());
    EXPECT_EQ(grid[0], test_support::kCloseHeaderCells);
    for (std::size_t r = 1; r < table.size(); ++r)
        EXPECT_EQ(grid[r], table[r]) << r;
}

// Heads centred over columns of centred numbers, two of them 12 points
// apart, whose numbers share no edge between them: each head a cell of
// its own, over its column's numbers.
TEST_F(XmlTables, CentredHeadsOverCentredColumnsStayApart)
{
    pdf_fixture::document doc;
    test_support::centred_statistics(doc.add_page(612, 792));
    const rows grid = convert(doc);
    const auto header = std::find(grid.begin(), grid.end(), test_support::kCentredStatistics.front());
    ASSERT_NE(header, grid.end());
    EXPECT_EQ(rows(header, grid.end()), test_support::kCentredStatistics);
}

// A line under a body row's first cell, alone on its row and closer than
// a row step, continues the cell when it reads as the cell's wrapped rest
// (it starts in lowercase, or the line above ends with a comma); a note
// that starts with a capital, and a label row, are rows of their own.
TEST_F(XmlTables, AWrappedLineUnderABodyCellContinuesIt)
{
    pdf_fixture::document doc;
    test_support::rows_with_lines_under(doc.add_page(612, 792));
    const rows grid = convert(doc);
    const rows expected = {
        {"Fruit", "Count", "Weight"}, {"Apples from  the north", "7", "1.5"}, {"Pears", "12.5", "20.0"},
        {"Citrus"}, {"Limes", "12.5", "20.0"}, {"Figs, dried,  Smyrna", "0", "4"}, {"Plums", "100.0", "300.5"},
        {"Note"}, {"Kiwis", "3.1", "15"}, {"Grapes", "100.0", "600.0"},
    };
    EXPECT_EQ(grid, expected);
}

// A fixed-pitch table whose first column's cells are two words one blank
// apart in every row ("40 years"): one cell each, the other columns next.
TEST_F(XmlTables, WordsOneBlankApartInEveryRowAreOneCell)
{
    pdf_fixture::document doc;
    test_support::fixed_pitch_table(doc.add_page(612, 792));
    const rows grid = convert(doc);
    EXPECT_EQ(grid, test_support::kFixedPitchRows);
}

// A table of a box per cell whose head's boxes stand a little above the
// body's (a double rule under the head, drawn box by box): the head is a
// row of its own, its two stacked lines one cell, and each body row a row
// of its two cells.
TEST_F(XmlTables, AHeadBoxedApartFromTheBodyIsARowOfItsOwn)
{
    pdf_fixture::document doc;
    test_support::boxed_cells_table(doc.add_page(612, 792));
    const auto& head = test_support::kBoxedHead;
    rows expected{{head[0], head[1] + "  " + head[2]}};
    expected.insert(expected.end(), test_support::kBoxedBody.begin(), test_support::kBoxedBody.end());
    EXPECT_TRUE(holds_rows(convert(doc), expected));
}

// A ruled table whose head has two levels in one ruled row: the group
// heads a row of their own, each one cell followed by an empty one for
// the second column of its group, their columns' heads the row under it
// (empty under "Region", which spans both levels), then the body rows.
TEST_F(XmlTables, AHeadOfTwoLevelsIsTwoRows)
{
    pdf_fixture::document doc;
    test_support::two_level_head(doc.add_page(612, 792));
    const auto& groups = test_support::kLevelGroupHeads;
    const auto& heads = test_support::kGroupColumnHeads;
    rows expected{{"Region", groups[0], "", groups[1], ""}, {"", heads[0], heads[1], heads[2], heads[3]}};
    expected.insert(expected.end(), test_support::kGroupedBody.begin(), test_support::kGroupedBody.end());
    EXPECT_TRUE(holds_rows(convert(doc), expected));
}

}  // namespace
