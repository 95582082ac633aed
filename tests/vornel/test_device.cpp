// The spreadsheet device and convertor in process: the workbook written at
// the end or when a run breaks off, and the settings kept in the store.
#include "book_file.h"

#include "ExcelOutputDev.h"
#include "vnl_conv.h"
#include "vnl_rcod.h"

#include "pdf_doc.h"
#include "pdf_fixture.h"
#include "pdf_ulin.h"
#include "pdf_wdth.h"
#include "tk_regk.h"

#include <poppler/PDFDoc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace fs = std::filesystem;

namespace {

class SheetDevice : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() /
                  ("vnl_device_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        pdf_fixture::document doc;
        for (int i = 1; i <= 4; ++i)
            doc.add_page(612, 792).text(72, 700, "Page " + std::to_string(i));
        doc.save(folder_ / "four.pdf");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Draws pages first to last into the device and ends each.
    void convert(ExcelOutputDev& device, int first, int last)
    {
        const auto doc = pdf_open_document((folder_ / "four.pdf").string(), std::nullopt, std::nullopt);
        for (int page = first; page <= last; ++page) {
            doc->displayPage(&device, page, 72, 72, 0, false, true, true);
            device.rethrow_pending();
            device.lay_out_page();
        }
    }

    pdf_global_params params_;
    // The run's page context, as a conversion makes it.
    pdfr::pdf_uline_processor processor_{true};
    pdfr::pdf_width_getter widths_;
    const pdfr::page_context context_{pdfr::shared_layout_profile(), &processor_, &widths_};
    fs::path folder_;
};

// A run broken off after three pages (an error, a stop) writes nothing:
// an existing destination keeps its bytes and no partial file is left.
TEST_F(SheetDevice, BrokenOffRunLeavesTheDestinationAsItWas)
{
    const fs::path out = folder_ / "out.xls";
    {
        std::ofstream old(out, std::ios::binary);
        old << "old workbook";
    }
    {
        ExcelOutputDev device(out.string(), context_);
        ASSERT_TRUE(device.isOk());
        convert(device, 1, 3);
    }
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old workbook");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);  // four.pdf, out.xls
}

TEST_F(SheetDevice, FinishWritesOnceAndReportsFailure)
{
    const fs::path out = folder_ / "out.xls";
    {
        ExcelOutputDev device(out.string(), context_);
        convert(device, 1, 2);
        EXPECT_EQ(device.finish(), wb_ok);
        EXPECT_EQ(vnltest::read_book(out.string()).size(), 2u);
        EXPECT_EQ(device.finish(), wb_ok);
    }
    {
        // A destination that cannot be created is told when the device is
        // made, naming the file and the cause; it writes nothing and leaves
        // no temporary file behind.
        const fs::path missing = folder_ / "missing" / "out.xls";
        ExcelOutputDev device(missing.string(), context_);
        EXPECT_FALSE(device.isOk());
        EXPECT_EQ(device.failure(), missing.string() + ": No such file or directory");
        EXPECT_EQ(device.book(), nullptr);
    }
    EXPECT_EQ(vnltest::read_book(out.string()).size(), 2u);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u);  // the source and the workbook
}

TEST_F(SheetDevice, NoDestinationWritesNothing)
{
    ExcelOutputDev device("", context_);
    EXPECT_FALSE(device.isOk());
    EXPECT_EQ(device.book(), nullptr);
    EXPECT_EQ(device.finish(), wb_ok);
}

TEST_F(SheetDevice, NoSheetIsReportedAndNoFileMade)
{
    const fs::path out = folder_ / "out.xls";
    ExcelOutputDev device(out.string(), context_);
    EXPECT_EQ(device.finish(), wb_no_sheet);
    EXPECT_FALSE(fs::exists(out));
}

// ---- settings ------------------------------------------------------------------

class SheetSettings : public testing::Test {
protected:
    void SetUp() override
    {
        config_ = fs::temp_directory_path() / ("vnl_config_" + std::to_string(::getpid()));
        fs::remove_all(config_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(config_); }

    // Everything the store holds, as one text.
    std::string stored() const
    {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(config_))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                all += std::string(std::istreambuf_iterator<char>(in), {});
            }
        return all;
    }

    fs::path config_;
};

TEST_F(SheetSettings, GraphTabDecidesTheSwitch)
{
    struct stored_flags {
        int identify;  // -1: absent
        int graph_tab;
        bool expected;
    };
    const stored_flags cases[] = {{1, 0, false}, {0, 1, true}, {0, -1, true}, {-1, 0, false}, {-1, -1, true}};
    for (const stored_flags& c : cases) {
        fs::remove_all(config_);
        {
            tk_reg_key key("Software\\Tessaly\\Vornel");
            ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Tessaly\\Vornel", nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 nullptr),
                      0);
            if (c.identify >= 0)
                key.set_value(static_cast<std::uint32_t>(c.identify), "identify graphical table");
            if (c.graph_tab >= 0)
                key.set_value(static_cast<std::uint32_t>(c.graph_tab), "graph_tab");
            key.close();
        }
        vornel_convertor convertor;
        convertor.set_graph_tables(!c.expected);
        convertor.serialize(false);
        EXPECT_EQ(convertor.graph_tables(), c.expected) << c.identify << " " << c.graph_tab;
        EXPECT_TRUE(convertor.open_on_exit);
    }
}

TEST_F(SheetSettings, StoreKeepsNoPassword)
{
    {
        vornel_convertor convertor;
        convertor.password = "secret";
        convertor.source = "/tmp/in.pdf";
        convertor.set_graph_tables(false);
        convertor.set_page_range("1-3");
        ASSERT_TRUE(convertor.serialize(true));
    }
    // The store keeps values as hex digits.
    const std::string all = stored();
    EXPECT_EQ(all.find("736563726574"), std::string::npos) << all;  // "secret"
    vornel_convertor convertor;
    convertor.password = "typed";
    ASSERT_TRUE(convertor.serialize(false));
    EXPECT_FALSE(convertor.graph_tables());
    EXPECT_EQ(convertor.source, "/tmp/in.pdf");
    EXPECT_EQ(convertor.pages().text(), "1-3");
    EXPECT_EQ(convertor.password, "typed");
}

}  // namespace
