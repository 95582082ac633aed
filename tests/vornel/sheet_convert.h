// A test fixture that converts a fixture document with VNLAGENT and reads
// back the one sheet of the workbook it writes.
#pragma once

#include "book_file.h"

#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace vnltest {

// Converts in a folder of the test's own, removed afterwards.
class converting_test : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("sheet_tables_" + std::to_string(::getpid()) + "_" + test->test_suite_name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    read_sheet convert(const pdf_fixture::document& doc)
    {
        const std::filesystem::path pdf = folder_ / "table.pdf";
        const std::filesystem::path xls = folder_ / "table.xls";
        doc.save(pdf);
        const auto result =
            test_support::run_program(VNLAGENT_PATH, {"--src=" + pdf.string(), "--dest=" + xls.string()});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        auto sheets = read_book(xls.string());
        EXPECT_EQ(sheets.size(), 1u);
        return sheets.empty() ? read_sheet{} : sheets.front();
    }

    std::filesystem::path folder_;
};

}  // namespace vnltest
