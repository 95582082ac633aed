// QLNAGENT on tables whose printed columns do not follow their ruled ones:
// the right-aligned amounts of a ruled group of columns are a line each,
// however close the widest stand, and an empty cell of a ruled table that
// another table's rules cut is still one cell.
#include "pdf_fixture.h"
#include "run_program.h"
#include "table_fixtures_columns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using rows = std::vector<std::vector<std::string>>;

// Per par element, the texts of its line elements.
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

class XmlColumns : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("xml_columns_" + std::to_string(::getpid()));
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

// Four printed columns of amounts in two ruled groups, the widest amounts
// one blank apart: each body row is a par of the four amounts, whether
// each amount is drawn alone or a group's row as one string.
TEST_F(XmlColumns, AmountsOfAGroupAreALineEach)
{
    for (const bool as_rows : {false, true}) {
        SCOPED_TRACE(as_rows ? "rows as strings" : "amounts alone");
        pdf_fixture::document doc;
        test_support::amount_groups(doc.add_page(612, 792), as_rows);
        const rows grid = convert(doc);
        ASSERT_EQ(grid.size(), test_support::kGroupAmounts.size() + 1);
        for (std::size_t r = 0; r < test_support::kGroupAmounts.size(); ++r)
            EXPECT_EQ(grid[r + 1], test_support::kGroupAmounts[r]) << r;
    }
}

// Two fully ruled tables, their column rules at different places: every
// row of each table holds its three cells, an empty cell as one empty
// line, not one per column the other table's rules cut it into.
TEST_F(XmlColumns, EmptyCellsOfTwoRuledTablesAreOneLine)
{
    pdf_fixture::document doc;
    test_support::two_ruled_tables(doc.add_page(612, 792));
    const rows grid = convert(doc);
    rows expected;
    for (const auto& table : test_support::kTableCounts)
        expected.insert(expected.end(), table.begin(), table.end());
    EXPECT_EQ(grid, expected);
}

}  // namespace
