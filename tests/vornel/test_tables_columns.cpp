// VNLAGENT on tables whose printed columns do not follow their ruled ones:
// right-aligned amounts of a ruled group of columns each start in the
// sheet column of their printed column, however wide, and two ruled tables
// on one page keep their cells to their own columns.
#include "sheet_convert.h"

#include "pdf_fixture.h"
#include "table_fixtures_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class SheetColumns : public vnltest::converting_test {
protected:
    // Per text, the sheet columns its cells start in.
    static std::map<std::string, std::set<int>> columns_of(const vnltest::read_sheet& sheet)
    {
        std::map<std::string, std::set<int>> found;
        for (const auto& [place, cell] : sheet.cells)
            if (!cell.text.empty())
                found[cell.text].insert(place.second);
        return found;
    }
    // Each column of kBandRows lies in cells that share a sheet column.
    static void expect_shared_columns(const vnltest::read_sheet& sheet);
};

// Four printed columns of amounts in two ruled groups, the widest amounts
// one blank apart: every amount is a cell of its own, and the amounts of
// one printed column start in one sheet column, a column apart from the
// other printed columns', whether each amount is drawn alone or a group's
// row as one string padded with blanks, and where a group's name is set
// across the rule before the group.
TEST_F(SheetColumns, AmountsOfAGroupStartInTheirPrintedColumn)
{
    struct groups_case {
        const char* name;
        std::function<void(pdf_fixture::page&)> draw;
        const std::vector<std::vector<std::string>>& amounts;
    };
    const groups_case cases[] = {
        {"amounts alone", [](auto& p) { test_support::amount_groups(p); }, test_support::kGroupAmounts},
        {"rows as strings", [](auto& p) { test_support::amount_groups(p, true); }, test_support::kGroupAmounts},
        {"a group's name across the rule", test_support::named_amount_groups, test_support::kNamedGroupAmounts}};
    for (const groups_case& g : cases) {
        SCOPED_TRACE(g.name);
        pdf_fixture::document doc;
        g.draw(doc.add_page(612, 792));
        const vnltest::read_sheet sheet = convert(doc);
        const auto found = columns_of(sheet);
        std::set<int> starts;
        for (std::size_t c = 0; c < 4; ++c) {
            std::set<int> column;
            for (const auto& row : g.amounts) {
                const auto at = found.find(row[c]);
                ASSERT_NE(at, found.end()) << row[c];
                column.insert(at->second.begin(), at->second.end());
            }
            EXPECT_EQ(column.size(), 1u) << "printed column " << c;
            starts.insert(*column.begin());
        }
        EXPECT_EQ(starts.size(), 4u);
    }
}

// A table ruled round pairs of its rows, a row without rules between the
// pairs (or the pairs one after the other, rows without rules above and
// below them): each column's amounts, in ruled rows and between them, lie
// in cells that share a sheet column (a ruled cell spans the grid columns
// where the amounts of the rows without rules start).
TEST_F(SheetColumns, RuledPairsAndRowsBetweenShareTheirColumns)
{
    for (const bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "pairs stacked" : "a row between pairs");
        pdf_fixture::document doc;
        test_support::ruled_pairs_and_bands(doc.add_page(612, 792), stacked);
        expect_shared_columns(convert(doc));
    }
}

void SheetColumns::expect_shared_columns(const vnltest::read_sheet& sheet)
{
    // The sheet columns a cell covers: its merged range's, or its own.
    const auto covered = [&sheet](int row, int column) {
        for (const auto& merge : sheet.merges)
            if (merge[0] <= row && row <= merge[1] && merge[2] <= column && column <= merge[3])
                return std::pair{merge[2], merge[3]};
        return std::pair{column, column};
    };
    const auto& rows = test_support::kBandRows;
    for (std::size_t c = 1; c < rows.front().size(); ++c) {
        SCOPED_TRACE(rows.front()[c]);
        int from = 0;
        int to = 1 << 20;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            int sheet_row = -1;
            for (const auto& [place, cell] : sheet.cells)
                if (cell.text == rows[r][0])
                    sheet_row = place.first;
            ASSERT_GE(sheet_row, 0) << rows[r][0];
            // The row's amounts, left to right (a sheet reads "0.0" back as 0).
            std::vector<int> amounts;
            for (const auto& [place, cell] : sheet.cells)
                if (place.first == sheet_row && cell.number)
                    amounts.push_back(place.second);
            ASSERT_EQ(amounts.size(), rows[r].size() - 1) << rows[r][0];
            const int column = amounts[c - 1];
            const auto [first, last] = covered(sheet_row, column);
            from = std::max(from, first);
            to = std::min(to, last);
        }
        EXPECT_LE(from, to) << "no sheet column shared by all rows";
    }
}

// Two fully ruled tables, one above the other, their column rules at
// different places: each ruled column's cells, the empty ones too, lie in
// one sheet column and span no more (the other table's rules do not cut
// them into merged ranges).
TEST_F(SheetColumns, TwoRuledTablesKeepToTheirOwnColumns)
{
    pdf_fixture::document doc;
    test_support::two_ruled_tables(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
    EXPECT_TRUE(sheet.merges.empty()) << sheet.merges.size() << " merged ranges";
    const auto found = columns_of(sheet);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        const auto& rows = test_support::kTableCounts[t];
        for (std::size_t c = 0; c < 3; ++c) {
            std::set<int> column;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (rows[r][c].empty())
                    continue;
                // Counts repeat across the tables: take the row by its label.
                int row = -1;
                for (const auto& [place, cell] : sheet.cells)
                    if (cell.text == rows[r][0] && place.second == 0)
                        row = place.first;
                ASSERT_GE(row, 0) << rows[r][0];
                bool placed = false;
                for (const auto& [place, cell] : sheet.cells)
                    if (place.first == row && cell.text == rows[r][c]) {
                        column.insert(place.second);
                        placed = true;
                    }
                EXPECT_TRUE(placed) << rows[r][c];
            }
            EXPECT_EQ(column.size(), 1u) << "column " << c;
        }
    }
    // The grid columns the other table put inside a cell keep the cell's
    // rules along its top and bottom.
    const auto ash = std::find_if(sheet.cells.begin(), sheet.cells.end(),
                                  [](const auto& entry) { return entry.second.text == "Ash"; });
    ASSERT_NE(ash, sheet.cells.end());
    const int row = ash->first.first;
    int last = 0;
    for (const auto& [place, cell] : sheet.cells)
        if (place.first == row && !cell.text.empty())
            last = place.second;
    for (int c = 0; c <= last; ++c) {
        const vnltest::read_cell* cell = sheet.at(row, c);
        ASSERT_NE(cell, nullptr) << c;
        EXPECT_GT(cell->top_border, 0) << c;
        EXPECT_GT(cell->bottom_border, 0) << c;
    }
}

}  // namespace
