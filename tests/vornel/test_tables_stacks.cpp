// VNLAGENT on tables of stacks: blocks of fixed-pitch text side by side
// keep each label ("40 boxes") in one cell and each block's cells apart.
#include "sheet_convert.h"

#include "pdf_fixture.h"
#include "table_fixtures_stacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SheetStackTables : public vnltest::converting_test {
protected:
    // The texts of the row that holds `text`, left to right.
    static std::vector<std::string> row_of(const vnltest::read_sheet& sheet, const std::string& text)
    {
        for (const auto& [place, cell] : sheet.cells) {
            if (cell.text != text)
                continue;
            std::vector<std::string> row;
            for (const auto& [other, c] : sheet.cells)
                if (other.first == place.first && !c.text.empty())
                    row.push_back(c.text);
            return row;
        }
        return {};
    }
};

// Three blocks of Courier side by side: a label of two words one blank
// apart is one cell in every row, beside its amount; the next block's
// label, two blanks after that amount, and the heads stay cells of their
// own, also where a head ends less than two and a half blanks before the
// next block's head.
TEST_F(SheetStackTables, FixedPitchBlocksKeepLabelsWholeAndBlocksApart)
{
    for (const bool two_line_heads : {false, true}) {
        SCOPED_TRACE(two_line_heads ? "heads of two lines" : "heads of one line");
        pdf_fixture::document doc;
        test_support::stacks::fixed_pitch_blocks(doc.add_page(612, 792), two_line_heads);
        const vnltest::read_sheet sheet = convert(doc);
        const auto expected = test_support::stacks::fixed_pitch_block_rows(two_line_heads);
        EXPECT_EQ(row_of(sheet, expected.front().front()), expected.front());
        for (std::size_t r = 1; r < expected.size(); ++r) {
            const std::vector<std::string> row = row_of(sheet, expected[r][0]);
            ASSERT_EQ(row.size(), expected[r].size()) << expected[r][0];
            for (std::size_t c = 0; c < row.size(); c += 2)
                EXPECT_EQ(row[c], expected[r][c]) << expected[r][0];
        }
    }
}

}  // namespace
