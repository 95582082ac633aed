// QLNAGENT on unruled tables whose row labels and headers take more than
// one line: a row label wrapped around its row's amounts is one cell, a
// label beside a row of counts and the row of their shares stays with the
// counts, a group heading over several columns is a line of its own above
// their headings, and a section label above the header row is a row of
// its own.
#include "pdf_fixture.h"
#include "run_program.h"
#include "table_fixtures_headers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace fixtures = test_support::headers;

namespace {

using rows = std::vector<std::vector<std::string>>;

// The grid rows of the document: per par element, the texts of its line
// elements (each piece of the document is one line of the file).
rows grid_rows(const std::string& xml)
{
    rows out;
    std::istringstream in(xml);
    std::string piece;
    bool in_line = false;
    while (std::getline(in, piece)) {
        if (piece == "<par>")
            out.emplace_back();
        else if (piece == "<line>")
            in_line = true, out.back().emplace_back();
        else if (piece == "</line>")
            in_line = false;
        else if (in_line)
            out.back().back() = piece;
    }
    return out;
}

class XmlTableHeaders : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("xml_table_headers_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    rows convert(const pdf_fixture::document& doc)
    {
        const fs::path pdf = folder_ / "table.pdf";
        const fs::path xml = folder_ / "table.xml";
        doc.save(pdf);
        const auto result = test_support::run_program(QLNAGENT_PATH, {"--src=" + pdf.string(), "--dest=" + xml.string()});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        std::ifstream file(xml, std::ios::binary);
        return grid_rows({std::istreambuf_iterator<char>(file), {}});
    }

    fs::path folder_;
};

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
// each other): each label is one cell of both its lines.
TEST_F(XmlTableHeaders, EveryRowsWrappedLabelIsOneCell)
{
    pdf_fixture::document doc;
    fixtures::every_label_wrapped(doc.add_page(612, 792));
    rows expected;
    for (const auto& row : fixtures::kEveryLabelWrapped) {
        std::string label = row.label[0];
        if (row.label.size() > 1)
            label += "  " + row.label[1];
        expected.push_back({label, row.amounts[0], row.amounts[1]});
    }
    EXPECT_EQ(convert(doc), expected);
}

}  // namespace
