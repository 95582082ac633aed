// VNLAGENT on unruled tables whose row labels and headers take more than
// one line: a row label wrapped around its row's amounts is one cell of
// its row, a label beside a row of counts and the row of their shares
// stays with the counts, a group heading over several columns is a row of
// its own above their headings, merged over their columns, and a section
// label above the header row is a row of its own.
#include "sheet_convert.h"

#include "pdf_fixture.h"
#include "table_fixtures_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace fixtures = test_support::headers;

namespace {

class SheetTableHeaders : public vnltest::converting_test {
protected:
    // The sheet row of the cell that holds `text` (-1: none).
    static int row_index(const vnltest::read_sheet& sheet, const std::string& text)
    {
        for (const auto& [place, cell] : sheet.cells)
            if (cell.text == text)
                return place.first;
        return -1;
    }

    // The texts of the row that holds `text`, left to right.
    static std::vector<std::string> row_of(const vnltest::read_sheet& sheet, const std::string& text)
    {
        const int row = row_index(sheet, text);
        std::vector<std::string> texts;
        for (const auto& [place, cell] : sheet.cells)
            if (row >= 0 && place.first == row && !cell.text.empty())
                texts.push_back(cell.text);
        return texts;
    }
};

// A row label wrapped over two lines around its row's amounts: one cell
// of both lines, beside its amounts; the rows after it keep theirs.
TEST_F(SheetTableHeaders, ARowLabelWrappedAroundItsAmountsIsOneCell)
{
    for (const double line_step : {10.0, 12.0}) {
        SCOPED_TRACE(line_step);
        pdf_fixture::document doc;
        fixtures::wrapped_labels(doc.add_page(612, 792), line_step);
        const vnltest::read_sheet sheet = convert(doc);
        for (const auto& row : fixtures::kWrappedLabels) {
            std::string label = row.label[0];
            if (row.label.size() > 1)
                label += "  " + row.label[1];
            // Amounts are numbers: "20.0" reads back as 20.
            EXPECT_EQ(row_of(sheet, label).size(), 3u) << label;
        }
        EXPECT_EQ(row_index(sheet, "dried figs"), -1);
    }
}

// A label beside a row of counts and the row of their shares under it, on
// the counts' baseline or halfway between the two rows: the label stays in
// the counts' row, the shares are a row of their own (the label spans no
// second row: the sheet merges cells along a row only).
TEST_F(SheetTableHeaders, ALabelBesideCountsAndSharesStaysWithTheCounts)
{
    for (const bool centred : {false, true}) {
        SCOPED_TRACE(centred ? "label halfway between the rows" : "label on the counts' baseline");
        pdf_fixture::document doc;
        fixtures::count_share_rows(doc.add_page(612, 792), centred);
        const vnltest::read_sheet sheet = convert(doc);
        for (const auto& row : fixtures::kCountShareRows) {
            SCOPED_TRACE(row[0]);
            const int counts = row_index(sheet, row[0]);
            EXPECT_EQ(row_of(sheet, row[0]).size(), 3u);
            EXPECT_EQ(row_of(sheet, row[3]), (std::vector<std::string>{row[3], row[4]}));
            EXPECT_EQ(row_index(sheet, row[3]), counts + 1);
        }
    }
}

// A group heading over three columns, closer above their headings than a
// row step or a row step above them: a row of its own right above the
// header row, merged over the three columns, whose headings stay as they
// are.
TEST_F(SheetTableHeaders, AGroupHeadingIsARowOfItsOwnMergedOverItsColumns)
{
    for (const double heading_step : {10.0, 12.0}) {
        SCOPED_TRACE(heading_step);
        pdf_fixture::document doc;
        fixtures::group_heading(doc.add_page(612, 792), heading_step);
        const vnltest::read_sheet sheet = convert(doc);
        EXPECT_EQ(row_of(sheet, fixtures::kGroupHeading), (std::vector<std::string>{fixtures::kGroupHeading}));
        const auto& header = fixtures::kGroupRows.front();
        EXPECT_EQ(row_of(sheet, header.front()), header);
        const int row = row_index(sheet, fixtures::kGroupHeading);
        EXPECT_EQ(row + 1, row_index(sheet, header.front()));
        // The columns of "Cats" and "Fish".
        std::vector<int> columns;
        for (const std::string& heading : {header[1], header[3]})
            for (const auto& [place, cell] : sheet.cells)
                if (cell.text == heading)
                    columns.push_back(place.second);
        ASSERT_EQ(columns.size(), 2u);
        const std::vector<int> merged{row, row, columns[0], columns[1]};
        EXPECT_NE(std::find(sheet.merges.begin(), sheet.merges.end(), merged), sheet.merges.end());
    }
}

// A section label right above the header row: a row of its own, the
// header row whole under it.
TEST_F(SheetTableHeaders, ASectionLabelAboveTheHeaderIsARowOfItsOwn)
{
    pdf_fixture::document doc;
    fixtures::section_rows(doc.add_page(612, 792), 10);
    const vnltest::read_sheet sheet = convert(doc);
    const auto& label = fixtures::kSectionRows[0];
    const auto& header = fixtures::kSectionRows[1];
    EXPECT_EQ(row_of(sheet, label.front()), label);
    EXPECT_EQ(row_of(sheet, header.front()), header);
}

// Every row's label wrapped over two lines, set flush left or justified:
// each label is one cell of both its lines, beside its amounts.
TEST_F(SheetTableHeaders, EveryRowsWrappedLabelIsOneCell)
{
    for (const bool justified : {false, true}) {
        SCOPED_TRACE(justified ? "justified" : "flush left");
        pdf_fixture::document doc;
        fixtures::every_label_wrapped(doc.add_page(612, 792), justified);
        const vnltest::read_sheet sheet = convert(doc);
        for (const auto& row : fixtures::kEveryLabelWrapped) {
            if (row.label.size() < 2)
                continue;
            const std::string label = row.label[0] + "  " + row.label[1];
            EXPECT_EQ(row_of(sheet, label).size(), 3u) << label;
        }
        EXPECT_EQ(row_index(sheet, "abroad"), -1);
        EXPECT_EQ(row_index(sheet, "in"), -1);
    }
}

}  // namespace
