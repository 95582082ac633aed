// VNLAGENT on a table ruled by its columns only, its body rows unruled and
// its row labels left of the frame: each label and its row's amounts are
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
};

// An amount as the sheet holds it: its text, with its mark.
std::string sheet_text(const std::string& amount, bool marked)
{
    return marked ? amount + " " + test_support::kFrameMark : amount;
}

TEST_F(SheetColumnRuledRows, LabelsAndAmountsShareTheirRow)
{
    pdf_fixture::document doc;
    test_support::column_ruled_table(doc.add_page(612, 792));
    const vnltest::read_sheet sheet = convert(doc);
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

}  // namespace
