// QLNAGENT on tables of stacks: blocks of fixed-pitch text side by side
// keep each label ("40 boxes") in one cell and each block's cells apart.
#include "pdf_fixture.h"
#include "xml_grid.h"
#include "table_fixtures_stacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xml_grid::rows;

class XmlStackTables : public xml_grid::converting_test {};

// Three blocks of Courier side by side: a label of two words one blank
// apart is one cell in every row, beside its amount; the next block's
// label, two blanks after that amount, and the heads stay cells of their
// own.
TEST_F(XmlStackTables, FixedPitchBlocksKeepLabelsWholeAndBlocksApart)
{
    pdf_fixture::document doc;
    test_support::stacks::fixed_pitch_blocks(doc.add_page(612, 792));
    EXPECT_EQ(convert(doc), test_support::stacks::fixed_pitch_block_rows());
}

}  // namespace
