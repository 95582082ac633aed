// QLNAGENT on tables whose printed columns do not follow their ruled ones:
// the right-aligned amounts of a ruled group of columns are a line each,
// however close the widest stand, and an empty cell of a ruled table that
// another table's rules cut is still one cell.
#include "pdf_fixture.h"
#include "xml_grid.h"
#include "table_fixtures_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xml_grid::rows;

class XmlColumns : public xml_grid::converting_test {};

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
