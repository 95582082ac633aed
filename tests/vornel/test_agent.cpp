// VNLAGENT end to end on fixture documents: the workbook it writes, the
// graphical-tables switch, and its refusals with their streams and status.
#include "book_file.h"
#include "pdf_fixture.h"
#include "agent_cases.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;
using vnltest::read_book;
using vnltest::read_sheet;

namespace {

// Exit status the agent must return when it refuses to convert. The test for a page list that lies
// wholly outside the document compares against it.
constexpr int kFailureStatus = 255;

// The complete help text, compared byte for byte in the refusal cases for no arguments, --help, an
// unknown option and six options. It sits in the case's last field, while error messages sit in
// the field before it. Any change to the agent's help wording has to be copied here exactly.
const char kUsage[] =
    "VNLAGENT v2.1\n"
    "Usage: VNLAGENT.EXE OPTIONS\n"
    "\n"
    "   --dest=...   path to the destination MS Excel document\n"
    "   --help       display this help message and exit\n"
    "   --no_graph   don't recognize graphical tables\n"
    "   --pages=...  page numbers and/or pages ranges separated by commas.\n"
    "                For example: 1,3,5-10\n"
    "   --pswd=...   password for the source PDF document (if any)\n"
    "   --src=...    path to the source PDF document\n"
    "\n"
    "NOTE: command line parameters that contain spaces should be enclosed in\n"
    "quotes (for example --dest=\"c:\\my documents\\my report.xls\")\n";

// Reads the whole file as raw bytes. If the file cannot be opened, the stream fails and the result
// is an empty string.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The folder of source documents is built once and shared by every test. Each test gets its own
// work folder and environment inside it.
class SheetAgent : public testing::Test {
protected:
    // Builds every source document once per suite. The folder name carries the process id, so runs
    // of this binary in separate processes do not collide.
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("vnlagent_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;
        document three;
        // Each page shows "Page i", so a sheet can be traced back to its source page. It also
        // shows the price line for the dash, euro and accent mapping, and a lone "1234.5" that
        // must come out as a numeric cell.
        for (int i = 1; i <= 3; ++i) {
            three.add_page(612, 792)
                .text(72, 700, "Page " + std::to_string(i))
                .text(72, 680, "Price \xE2\x80\x93" "12.5 \xE2\x82\xAC caf\xC3\xA9")
                .text(72, 660, "1234.5");
        }
        three.save(folder_ / "three.pdf");
        document grid;
        // A 3 by 3 ruled grid. The grid test looks for its cell texts in the form rNcM.
        test_support::ruled_grid(grid.add_page(612, 792), 3, 3);
        grid.save(folder_ / "grid.pdf");
        document rotated;
        // The page's only text is turned 90 degrees. The rotated test expects a sheet with no
        // cells from it.
        rotated.add_page(612, 792).text(300, 300, "Sideways", {.angle_degrees = 90});
        rotated.save(folder_ / "rotated.pdf");
        document locked;
        locked.add_page(612, 792).text(72, 700, "Secret");
        // Has both a user and an owner password. The tests open it with the user one and expect a
        // refusal for a wrong guess.
        locked.encrypt("user-secret", "owner-secret");
        locked.save(folder_ / "locked.pdf");
        // A zero-length file and 4000 bytes of damage::garbage. Both must give the same
        // cannot-read message.
        write_file(folder_ / "zero.pdf", "");
        write_file(folder_ / "garbage.pdf", damage::garbage(4000));
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override
    {
        // Removed before it is made, so files left by an earlier run of the same test cannot
        // satisfy its checks.
        work_ = folder_ / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(work_);
        fs::create_directories(work_);
        // HOME and XDG_CONFIG_HOME point into the work folder, so any settings the agent stores
        // land there. The password test checks that the config folder never appears.
        env_ = {{"HOME", work_.string()}, {"XDG_CONFIG_HOME", (work_ / "config").string()}};
    }

    test_support::program_result vnlagent(const std::vector<std::string>& args) const
    {
        return run_program(VNLAGENT_PATH, args, env_);
    }
    // Static because folder_ is static. Every test reads sources from the shared suite folder.
    static std::string src(const char* name) { return "--src=" + (folder_ / name).string(); }
    // Every conversion through convert writes to the same work_/out.xls.
    std::string dest() const { return "--dest=" + (work_ / "out.xls").string(); }

    // Converts and reads the workbook back.
    std::vector<read_sheet> convert(const std::vector<std::string>& args)
    {
        // The destination option comes first, followed by the caller's options in order.
        std::vector<std::string> all = {dest()};
        all.insert(all.end(), args.begin(), args.end());
        const auto r = vnlagent(all);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // A successful conversion must print nothing, on either stream.
        EXPECT_EQ(r.out + r.err, "");
        return read_book((work_ / "out.xls").string());
    }

    // Static inline so that the static SetUpTestSuite can set it and every test can see it.
    static inline fs::path folder_;
    fs::path work_;
    test_support::environment env_;
};

TEST_F(SheetAgent, OneWorksheetPerConvertedPage)
{
    const auto sheets = convert({src("three.pdf")});
    // Asserted rather than expected, so the loop below cannot index past a shorter vector.
    ASSERT_EQ(sheets.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sheets[i].name, "Page_" + std::to_string(i + 1));
        EXPECT_NE(sheets[i].all_text().find("Page " + std::to_string(i + 1)), std::string::npos);
    }
    // The dash before a number keeps its meaning; the euro sign and the accent are
    // written in the workbook's code page; a lone number is a number.
    const std::string text = sheets[0].all_text();
    EXPECT_NE(text.find("Price -12.5 \x80 caf\xE9"), std::string::npos) << text;
    bool found_number = false;
    // Only a cell flagged as a number counts. A text cell holding the same characters would not
    // satisfy the check.
    for (const auto& [place, c] : sheets[0].cells)
        found_number = found_number || (c.number && c.text == "1234.5");
    EXPECT_TRUE(found_number) << text;
}

// With --pages=3,1,99, page 99 is not in the document and is dropped without a refusal. Sheets
// follow the listed order and are named by position, so Page_1 holds source page 3 and Page_2
// holds page 1.
TEST_F(SheetAgent, SheetsAreNumberedByConvertedPages)
{
    const auto sheets = convert({src("three.pdf"), "--pages=3,1,99"});
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "Page_1");
    EXPECT_NE(sheets[0].all_text().find("Page 3"), std::string::npos);
    EXPECT_EQ(sheets[1].name, "Page_2");
    EXPECT_NE(sheets[1].all_text().find("Page 1"), std::string::npos);
}

TEST_F(SheetAgent, RuledGridBecomesBorderedCells)
{
    const auto sheets = convert({src("grid.pdf")});
    ASSERT_EQ(sheets.size(), 1u);
    const read_sheet& sheet = sheets[0];
    // Nine cells, row by row, each in its own column, with borders.
    for (int r = 1; r <= 3; ++r) {
        // Collects one grid row's cells. Checking row[c] against column c+1 relies on sheet.cells
        // listing a row's cells from left to right.
        std::vector<const vnltest::read_cell*> row;
        for (const auto& [place, c] : sheet.cells)
            if (c.text.starts_with("r" + std::to_string(r) + "c"))
                row.push_back(&c);
        ASSERT_EQ(row.size(), 3u) << sheet.all_text();
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(row[static_cast<std::size_t>(c)]->text, "r" + std::to_string(r) + "c" + std::to_string(c + 1));
            // A top border above zero means the ruled grid was written as bordered cells.
            EXPECT_GT(row[static_cast<std::size_t>(c)]->top_border, 0);
        }
    }

    // Without the switch the same text comes out with no borders.
    const auto plain = convert({src("grid.pdf"), "--no_graph"});
    ASSERT_EQ(plain.size(), 1u);
    // With --no_graph, no cell may carry a top border, yet all nine texts must still appear
    // somewhere on the sheet.
    for (const auto& [place, c] : plain[0].cells)
        EXPECT_EQ(c.top_border, 0) << c.text;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_NE(plain[0].all_text().find("r" + std::to_string(r) + "c" + std::to_string(c)), std::string::npos);
}

TEST_F(SheetAgent, RotatedOnlyPageGivesAnEmptySheet)
{
    const auto sheets = convert({src("rotated.pdf")});
    ASSERT_EQ(sheets.size(), 1u);
    // A rotated-only page still gives one sheet, but nothing is written into it.
    EXPECT_TRUE(sheets[0].cells.empty()) << sheets[0].all_text();
}

TEST_F(SheetAgent, DefaultDestinationIsBesideTheSource)
{
    // The source is copied into the work folder, so the default destination is not written into
    // the shared suite folder.
    fs::copy_file(folder_ / "three.pdf", work_ / "report.pdf");
    const auto r = vnlagent({"--src=" + (work_ / "report.pdf").string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Without --dest, report.pdf becomes report.xls in the same folder, holding one sheet per
    // page.
    EXPECT_EQ(read_book((work_ / "report.xls").string()).size(), 3u);
}

TEST_F(SheetAgent, PasswordOpensTheDocumentAndIsNotKept)
{
    const auto sheets = convert({src("locked.pdf"), "--pswd=user-secret"});
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_NE(sheets[0].all_text().find("Secret"), std::string::npos);
    // No settings store appears under this test's XDG_CONFIG_HOME after a run with a password.
    EXPECT_FALSE(fs::exists(work_ / "config"));
}

TEST_F(SheetAgent, NoListedPageInTheDocumentKeepsTheDestination)
{
    // A destination file that already exists, used to show that a refused run leaves its bytes
    // untouched.
    std::ofstream(work_ / "out.xls") << "keep me";
    // Pages 7 to 9 all lie past the three-page document. The error goes to standard output, with
    // the failure status.
    const auto r = vnlagent({src("three.pdf"), dest(), "--pages=7-9"});
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_EQ(r.out, "Error:\nNone of the pages to convert is in the document.\n");
    EXPECT_EQ(read_file(work_ / "out.xls"), "keep me");
}

using test_support::refusal_case;

// Runs every refusal_case below with SheetAgent's folders and environment.
class SheetRefusal : public SheetAgent, public testing::WithParamInterface<refusal_case> {};

TEST_P(SheetRefusal, MessageAndStatus)
{
    // The lambda lets the shared checker run the agent with this fixture's environment. It
    // receives both folders and the "xls" extension.
    test_support::expect_refusal(GetParam(), folder_, work_, "xls",
                                 [this](const std::vector<std::string>& args) { return vnlagent(args); });
}

// Shared by the zero-length and the garbage source. Neither reaches a conversion.
const char kCannotRead[] =
    "Error:\nThe program cannot read PDF document. It might be corrupted or does not comply with Adobe PDF "
    "format.\n";

// Each case's name becomes its test name. The six_options case repeats --pages to make six
// options, and invalid_page_range uses a range whose end comes before its start.
INSTANTIATE_TEST_SUITE_P(
    BadInput, SheetRefusal,
    testing::Values(
        refusal_case{"no_arguments", {}, "", kUsage},
        refusal_case{"help_after_options", {"--src={folder}/three.pdf", "--help"}, "", kUsage},
        refusal_case{"unknown_option", {"--source={folder}/three.pdf"}, "", kUsage},
        refusal_case{"six_options",
                     {"--src={folder}/three.pdf", "--dest={work}/o.xls", "--pswd=", "--pages=1", "--no_graph",
                      "--pages=1"},
                     "",
                     kUsage},
        refusal_case{"no_source", {"--dest={work}/o.xls"}, "", "You should specify source file\n"},
        refusal_case{"missing_source",
                     {"--src={work}/missing.pdf"},
                     "",
                     "Source file does not exist.\nPlease verify the correct file name was given.\n"},
        refusal_case{"invalid_page_range", {"--src={folder}/three.pdf", "--pages=2-1"}, "Error:\nInvalid page range\n",
                     ""},
        refusal_case{"empty_file", {"--src={folder}/zero.pdf", "--dest={work}/o.xls"}, kCannotRead, ""},
        refusal_case{"malformed_file", {"--src={folder}/garbage.pdf", "--dest={work}/o.xls"}, kCannotRead, ""},
        refusal_case{"wrong_password",
                     {"--src={folder}/locked.pdf", "--dest={work}/o.xls", "--pswd=guess"},
                     "Error:\nIncorrect password\n",
                     ""},
        refusal_case{"missing_destination_folder",
                     {"--src={folder}/three.pdf", "--dest={work}/missing/o.xls"},
                     "Error:\nDestination path does not exist. Please verify the correct path was given. "
                     "{work}/missing: No such file or directory\n",
                     ""},
        refusal_case{"read_only_destination",
                     {"--src={folder}/three.pdf", "--dest={work}/readonly.xls"},
                     "Error:\nDestination name specifies an existing read-only file. {work}/readonly.xls: "
                     "Permission denied\n",
                     ""},
        refusal_case{"destination_is_a_folder",
                     {"--src={folder}/three.pdf", "--dest={work}"},
                     "Error:\nDestination name should specify a file, not folder. {work}: Is a directory\n",
                     ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
