// QLNAGENT on tables of stacks: blocks of fixed-pitch text side by side
// keep each label ("40 boxes") in one cell and each block's cells apart.
#include "pdf_fixture.h"
#include "run_program.h"
#include "table_fixtures_stacks.h"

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

class XmlStackTables : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("xml_stack_tables_" + std::to_string(::getpid()));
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
