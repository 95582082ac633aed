// QLNAGENT on unruled tables whose row labels and headers take more than
// one line: a row label wrapped around its row's amounts is one cell, a
// label beside a row of counts and the row of their shares stays with the
// counts, a group heading over several columns is a line of its own above
// their headings, and a section label above the header row is a row of
// its own.
#include "pdf_fixture.h"
#include "xml_grid.h"
#include "table_fixtures_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace fixtures = test_support::headers;

namespace {

using xml_grid::rows;

class XmlTableHeaders : public xml_grid::converting_test {};

// A row label wrapped over two lines whose row's amounts stand halfway
// between its baselines: one row, the label one cell of both lines,
// whether its lines lie closer than a row step or a row step apart.
TEST_F(XmlTableHeaders, ARowLabelWrappedAroundItsAmountsIsOneCell)
{
    for (const double line_step : {10.0, 12.0}) {
        SCOPED_TRACE(line_step);
        pdf_fixture::document doc;
        fixtures::wrapped_labels(doc.add_page(612, 792), line_step);
        rows expected;
        for (const auto& row : fixtures::kWrappedLabels) {
            std::string label = row.label[0];
            if (row.label.size() > 1)
                label += "  " + row.label[1];
            expected.push_back({label, row.amounts[0], row.amounts[1]});
        }
        EXPECT_EQ(convert(doc), expected);
    }
}

// A label beside a row of counts and the row of their shares under it, on
// the counts' baseline or halfway between the two rows: the label stays
// with the counts, the shares are a row of their own.
TEST_F(XmlTableHeaders, ALabelBesideCountsAndSharesStaysWithTheCounts)
{
    for (const bool centred : {false, true}) {
        SCOPED_TRACE(centred ? "label halfway between the rows" : "label on the counts' baseline");
        pdf_fixture::document doc;
        fixtures::count_share_rows(doc.add_page(612, 792), centred);
        rows expected{fixtures::kCountShareHeader};
        for (const auto& row : fixtures::kCountShareRows) {
            expected.push_back({row[0], row[1], row[2]});
            expected.push_back({row[3], row[4]});
        }
        EXPECT_EQ(convert(doc), expected);
    }
}

// A group heading centred over the headings of its columns, closer above
// them than a row step or a row step above: a row of its own above the
// header row, which keeps each heading as it is.
TEST_F(XmlTableHeaders, AGroupHeadingIsARowOfItsOwnAboveItsColumns)
{
    for (const double heading_step : {10.0, 12.0}) {
        SCOPED_TRACE(heading_step);
        pdf_fixture::document doc;
        fixtures::group_heading(doc.add_page(612, 792), heading_step);
        rows expected{{fixtures::kGroupHeading}};
        expected.insert(expected.end(), fixtures::kGroupRows.begin(), fixtures::kGroupRows.end());
        EXPECT_EQ(convert(doc), expected);
    }
}

// A section label alone on its row above the section's header row, closer
// than a row step or a row step above it: a row of its own.
TEST_F(XmlTableHeaders, ASectionLabelAboveTheHeaderIsARowOfItsOwn)
{
    for (const double label_step : {10.0, 12.0}) {
        SCOPED_TRACE(label_step);
        pdf_fixture::document doc;
        fixtures::section_rows(doc.add_page(612, 792), label_step);
        EXPECT_EQ(convert(doc), fixtures::kSectionRows);
    }
}

// Every row's label wrapped over two lines (no two rows of amounts next to
// each other), set flush left or justified: each label is one cell of both
// its lines, the last word of a justified line on its line however often
// it ends one at the same place.
TEST_F(XmlTableHeaders, EveryRowsWrappedLabelIsOneCell)
{
    for (const bool justified : {false, true}) {
        SCOPED_TRACE(justified ? "justified" : "flush left");
        pdf_fixture::document doc;
        fixtures::every_label_wrapped(doc.add_page(612, 792), justified);
        rows expected;
        for (const auto& row : fixtures::kEveryLabelWrapped) {
            std::string label = row.label[0];
            if (row.label.size() > 1)
                label += "  " + row.label[1];
            expected.push_back({label, row.amounts[0], row.amounts[1]});
        }
        EXPECT_EQ(convert(doc), expected);
    }
}

}  // namespace
