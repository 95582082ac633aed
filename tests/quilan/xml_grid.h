// The grid rows of a QLNAGENT document as the table tests read them, and a
// test fixture that converts a fixture document into them.
#pragma once

#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace xml_grid {

using rows = std::vector<std::vector<std::string>>;

// The grid rows of the document: per par element, the texts of its line
// elements (each piece of the document is one line of the file).
inline rows grid_rows(const std::string& xml)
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

// Converts a document in a folder of the test's own, removed afterwards.
class converting_test : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("xml_tables_" + std::to_string(::getpid()) + "_" + test->test_suite_name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    rows convert(const pdf_fixture::document& doc)
    {
        const std::filesystem::path pdf = folder_ / "table.pdf";
        const std::filesystem::path xml = folder_ / "table.xml";
        doc.save(pdf);
        const auto result =
            test_support::run_program(QLNAGENT_PATH, {"--src=" + pdf.string(), "--dest=" + xml.string()});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        std::ifstream file(xml, std::ios::binary);
        return grid_rows({std::istreambuf_iterator<char>(file), {}});
    }

    std::filesystem::path folder_;
};

}  // namespace xml_grid
