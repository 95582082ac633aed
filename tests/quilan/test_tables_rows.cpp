// QLNAGENT on a table ruled by its columns only, its body rows unruled (or
// ruled, and the header's rule run on under the labels) and its row labels
// left of the frame: every baseline with text is a row, a
// column filled every second or third row leaves empty cells, a note mark
// set a little off its amount's baseline stays with it, and each label is
// the first cell of its row's par.
#include "pdf_fixture.h"
#include "xml_grid.h"
#include "table_fixtures_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using xml_grid::rows;

class XmlColumnRuledRows : public xml_grid::converting_test {};

TEST_F(XmlColumnRuledRows, EveryBaselineIsARowWithItsLabel)
{
    struct rows_case {
        const char* name;
        bool labels;
        double mark_rise;
        double mark_gap;
        test_support::frame_rules more = {};
    };
    const rows_case cases[] = {{"labels left of the frame, marks raised", true, 2, 1},
                               {"labels, marks lowered", true, -2, 1},
                               {"labels, marks a line of their own above", true, 3.5, 4},
                               {"no labels, marks a line of their own below", false, -3, 4},
                               {"no labels", false, 2, 1},
                               {"rows ruled, the header's rule run on under the labels", true, 2, 1,
                                {.rows = true, .run_on = true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf_fixture::document doc;
        test_support::column_ruled_table(doc.add_page(612, 792), c.labels, c.mark_rise, c.mark_gap, c.more);
        const rows grid = convert(doc);
        const std::size_t body = test_support::kFrameLabels.size();
        if (grid.size() != body + 2) {  // header, body rows, total
            ADD_FAILURE() << grid.size() << " rows";
            continue;
        }
        std::vector<std::string> header = test_support::kFrameHeader;
        if (c.labels)
            header.insert(header.begin(), "");
        EXPECT_EQ(grid.front(), header);
        for (std::size_t r = 0; r < body; ++r) {
            std::vector<std::string> expected;
            if (c.labels)
                expected.push_back(test_support::kFrameLabels[r]);
            for (int column = 0; column < test_support::kFrameColumns; ++column) {
                std::string amount = test_support::frame_amount(static_cast<int>(r), column);
                if (test_support::frame_marked(static_cast<int>(r), column))
                    amount += std::string(c.mark_gap > 1 ? "  " : " ") + test_support::kFrameMark;
                expected.push_back(amount);
            }
            EXPECT_EQ(grid[r + 1], expected) << r;
        }
        std::vector<std::string> total{"9,999", "8,888", "", "", ""};
        if (c.labels)
            total.insert(total.begin(), "Total");
        EXPECT_EQ(grid.back(), total);
    }
}

// A name wrapped onto the next baseline keeps its cell; an amount alone on
// its baseline is a row of its own, its other cells empty.
TEST_F(XmlColumnRuledRows, AWrappedNameStaysAnAmountAloneIsARow)
{
    pdf_fixture::document doc;
    test_support::wrapped_name_and_lone_amount(doc.add_page(612, 792));
    const rows grid = convert(doc);
    const rows expected = {{"Sales", "Costs", "Notes", "Stock"},
                           {"Ames", "1,101", "1,201", "1,301"},
                           {"Brook", "2,102", "2,202", "2,302"},
                           {"Carr of  the north", "3,103", "3,203", "3,303"},
                           {"Dale", "4,104", "4,204", "4,304"},
                           {"", "", "", "5,305"},
                           {"Eden", "6,106", "6,206", "6,306"}};
    EXPECT_EQ(grid, expected);
}

// A paragraph beside a ruled table, some of whose lines fall on the
// table's baselines, is running text: none of its lines is a row label of
// the table.
TEST_F(XmlColumnRuledRows, RunningTextBesideATableIsNoRowLabel)
{
    pdf_fixture::document doc;
    test_support::table_beside_text(doc.add_page(612, 792));
    const rows grid = convert(doc);
    const auto header = std::find(grid.begin(), grid.end(), test_support::kBesideTable.front());
    ASSERT_NE(header, grid.end());
    ASSERT_GE(grid.end() - header, static_cast<std::ptrdiff_t>(test_support::kBesideTable.size()));
    EXPECT_EQ(rows(header, header + static_cast<std::ptrdiff_t>(test_support::kBesideTable.size())),
              test_support::kBesideTable);
}

}  // namespace
