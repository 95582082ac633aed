// VNLAGENT on a table ruled by its columns only, its body rows unruled (or
// ruled, and the header's rule run on under the labels) and its row labels
// left of the frame: each label and its row's amounts are
// one sheet row, every amount under its header word, the empty cells of a
// column filled every second or third row left empty.
#include "sheet_convert.h"

#include "pdf_fixture.h"
#include "table_fixtures_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SheetColumnRuledRows : public vnltest::converting_test {
protected:
    // Where the cell with `text` is: row and column, or -1, -1.
    static std::pair<int, int> place_of(const vnltest::read_sheet& sheet, const std::string& text)
    {
        for (const auto& [place, cell] : sheet.cells)
            if (cell.text == text)
                return place;
        return {-1, -1};
    }
    // Each label and its row's amounts on one sheet row, the amounts under
    // their header words; the total with its amounts.
    static void expect_rows_with_labels(const vnltest::read_sheet& sheet);
};

// An amount as the sheet holds it: its text, with its mark.
std::string sheet_text(const std::string& amount, bool marked)
{
    return marked ? amount + " " + test_support::kFrameMark : amount;
}

TEST_F(SheetColumnRuledRows, LabelsAndAmountsShareTheirRow)
{
    struct rules_case {
        const char* name;
        test_support::frame_rules more;
    };
    const rules_case cases[] = {{"columns ruled only", {}},
                                {"rows ruled, the header's rule run on under the labels",
                                 {.rows = true, .run_on = true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf_fixture::document doc;
        test_support::column_ruled_table(doc.add_page(612, 792), true, 2, 1, c.more);
        const vnltest::read_sheet sheet = convert(doc);
        expect_rows_with_labels(sheet);
        if (!c.more.rows)
            continue;
        // Every body row is a ruled row of its own: its rule under it.
        const int first_column = place_of(sheet, test_support::kFrameHeader.front()).second;
        for (const std::string& label : test_support::kFrameLabels) {
            const vnltest::read_cell* amount = sheet.at(place_of(sheet, label).first, first_column);
            ASSERT_NE(amount, nullptr) << label;
            EXPECT_NE(amount->bottom_border, 0) << label;
        }
    }
}

void SheetColumnRuledRows::expect_rows_with_labels(const vnltest::read_sheet& sheet)
{
    std::vector<int> columns;  // the sheet column of each header word
    for (const std::string& word : test_support::kFrameHeader)
        columns.push_back(place_of(sheet, word).second);
    for (std::size_t r = 0; r < test_support::kFrameLabels.size(); ++r) {
        SCOPED_TRACE(test_support::kFrameLabels[r]);
        const auto [row, label_column] = place_of(sheet, test_support::kFrameLabels[r]);
        ASSERT_GE(row, 0);
        EXPECT_LT(label_column, columns.front());
        std::vector<std::string> texts;
        std::vector<std::string> expected;
        for (int c = 0; c < test_support::kFrameColumns; ++c) {
            const vnltest::read_cell* cell = sheet.at(row, columns[static_cast<std::size_t>(c)]);
            texts.push_back(cell != nullptr ? cell->text : "");
            const std::string amount = test_support::frame_amount(static_cast<int>(r), c);
            expected.push_back(amount.empty() ? ""
                                              : sheet_text(amount, test_support::frame_marked(static_cast<int>(r), c)));
        }
        EXPECT_EQ(texts, expected);
    }
    const auto total = place_of(sheet, "Total");
    EXPECT_EQ(total.first, place_of(sheet, "9,999").first);
}

// A paragraph beside a ruled table, some of whose lines fall on the
// table's baselines: each row of the table is a sheet row of its own three
// cells, no line of the paragraph among them.
TEST_F(SheetColumnRuledRows, RunningTextBesideATableIsNoRowLabel)
{
    pdf_fixture::document doc;
    test_support::table_beside_text(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
    for (const auto& row : test_support::kBesideTable) {
        SCOPED_TRACE(row.front());
        const int at = place_of(sheet, row.front()).first;
        ASSERT_GE(at, 0);
        std::vector<std::string> texts;
        for (const auto& [place, cell] : sheet.cells)
            if (place.first == at)
                texts.push_back(cell.text);
        EXPECT_EQ(texts, row);
    }
}

}  // namespace
