// FNKAGENT end to end on fixture documents: the text it writes, the
// settings it keeps, and its refusals with their streams and status.
#include "agent_cases.h"
#include "fnk_conv.h"
#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;

namespace {

// The exit status every refusal case and every damaged case that ends the run expects; the
// page-list test compares with the same number written out.
constexpr int kFailureStatus = 255;

// The exact text expected when there are no arguments, when `--help` is given and when there are
// more than three options, down to the empty line at its end.
const char kUsage[] =
    "FNKAGENT v3.3\n"
    "Usage: FNKAGENT.EXE OPTIONS\n"
    "\n"
    "   --src=...   path to the source PDF document\n"
    "   --dest=...  path to the destination ASCII text file\n"
    "   --pages=... page numbers and/or pages ranges separated by commas.\n"
    "               For example: 1,3,5-10\n"
    "   --pswd=...  password for the source PDF document (if any)\n"
    "\n";

// Reads the whole file as bytes; a file that cannot be opened gives an empty string. Binary mode
// keeps CR LF, which the xpdfrc test looks for.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Fixture documents are built once per suite in a folder named after the process id. Each test
// gets its own work folder, and env_ points the child's HOME and XDG_CONFIG_HOME into it.
class TextAgent : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the name keeps two test processes on one machine from sharing
        // fixtures.
        folder_ = fs::temp_directory_path() / ("fnkagent_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;
        document three;
        // Each page has "Page N" and a non-ASCII word, so page order and text encoding can both be
        // checked.
        for (int i = 1; i <= 3; ++i)
            three.add_page(612, 792).text(72, 700, "Page " + std::to_string(i)).text(72, 680, "café");
        three.save(folder_ / "three.pdf");
        document locked;
        locked.add_page(612, 792).text(72, 700, "Secret");
        // The user and owner passwords differ, so a run that opens with "user-secret" shows the
        // user password alone is enough.
        locked.encrypt("user-secret", "owner-secret");
        locked.save(folder_ / "locked.pdf");
        write_file(folder_ / "zero.pdf", "");
        pdf_fixture::write_file(folder_ / "garbage.pdf", damage::garbage(4000));

        // Pages the library cannot load, content it reads only up to a cut
        // or past a /Length that lies, a page without text.
        const std::string pages = three.bytes();
        pdf_fixture::write_file(folder_ / "looping_tree.pdf", damage::looping_page_tree(pages));
        pdf_fixture::write_file(folder_ / "no_content_stream.pdf", damage::contents_not_a_stream(pages, 1));
        pdf_fixture::write_file(folder_ / "lying_length.pdf", damage::lying_content_length(pages, 1, 10));
        document cut;
        cut.add_page(612, 792).text(72, 700, "Kept words").text(72, 680, "Lost words");
        // The page's content is cut where "Lost words" begins, so its case expects "Kept words"
        // and no "Lost".
        pdf_fixture::write_file(folder_ / "cut_content.pdf", damage::cut_content(cut.bytes(), 0, "Lost words"));
        document blank;
        blank.add_page(612, 792).text(72, 700, "Page 1");
        // The middle page draws only a filled rectangle and has no text; its case expects "Page
        // 1\n\f\f", with the blank page still getting its form feed.
        blank.add_page(612, 792).rect({72, 600, 100, 50}, {.fill = rgb{0, 0, 1}});
        blank.add_page(612, 792).text(72, 700, "Page 3");
        blank.save(folder_ / "blank_middle.pdf");
    }
    // Every work_ lies under folder_, so this also removes all per-test folders.
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override
    {
        // Each test has its own home (no xpdfrc) and settings folder.
        work_ = folder_ / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(work_);
        fs::create_directories(work_ / "home");
        // The config folder is not created here; the settings test expects the agent to create it,
        // with Tessaly/Fenkor.reg inside.
        env_ = {{"HOME", (work_ / "home").string()}, {"XDG_CONFIG_HOME", (work_ / "config").string()}};
    }

    test_support::program_result fnkagent(const std::vector<std::string>& args) const
    {
        // The result's status, out and err are what every test compares.
        return run_program(FNKAGENT_PATH, args, env_);
    }
    // Static because it uses only the shared fixture folder; dest, by contrast, points into this
    // test's own folder.
    static std::string src(const char* name) { return "--src=" + (folder_ / name).string(); }
    std::string dest(const char* name) const { return "--dest=" + (work_ / name).string(); }

    static inline fs::path folder_;
    fs::path work_;
    test_support::environment env_;
};

TEST_F(TextAgent, WritesEveryPageLaidOutWithAFormFeedAfterEach)
{
    const auto r = fnkagent({src("three.pdf"), dest("out.txt")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string text = read_file(work_ / "out.txt");
    // Three form feeds for three pages: one after each page, including the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
    EXPECT_LT(text.find("Page 1"), text.find("Page 2"));
    EXPECT_NE(text.find("caf\xc3\xa9"), std::string::npos) << "UTF-8 by default";
    // By default the agent must write no CR at all, so any CR LF in the output is an error.
    EXPECT_EQ(text.find('\r'), std::string::npos) << "LF line ends by default";
}

TEST_F(TextAgent, PageListOrderAndPagesBeyondTheDocument)
{
    // Pages are written in the order listed, and a repeated page is written again: 3, then 2
    // twice, and never page 1.
    auto r = fnkagent({src("three.pdf"), dest("out.txt"), "--pages=3,2,2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string text = read_file(work_ / "out.txt");
    const auto third = text.find("Page 3"), second = text.find("Page 2");
    EXPECT_LT(third, second);
    // Searching again from just past the first "Page 2" finds its second copy.
    EXPECT_NE(text.find("Page 2", second + 1), std::string::npos) << "page 2 twice";
    EXPECT_EQ(text.find("Page 1"), std::string::npos);

    // Only pages beyond the document: refused, the older text kept.
    write_file(work_ / "out.txt", "old contents");
    // Every page in 4-9 is beyond the three-page document, so nothing is left to convert.
    r = fnkagent({src("three.pdf"), dest("out.txt"), "--pages=4-9"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Error:\nNone of the pages to convert is in the document.\n");
    EXPECT_EQ(read_file(work_ / "out.txt"), "old contents");
}

TEST_F(TextAgent, DefaultDestinationIsTheSourceWithTxt)
{
    // The copy lives in the work folder, so the default destination report.txt is written there
    // and not beside the shared fixtures.
    fs::copy_file(folder_ / "three.pdf", work_ / "report.pdf");
    const auto r = fnkagent({"--src=" + (work_ / "report.pdf").string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(work_ / "report.txt").find("Page 3"), std::string::npos);
}

TEST_F(TextAgent, UserPasswordAloneOpensTheDocument)
{
    const auto r = fnkagent({src("locked.pdf"), dest("out.txt"), "--pswd=user-secret"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(work_ / "out.txt").find("Secret"), std::string::npos);
}

TEST_F(TextAgent, XpdfrcInHomeShapesTheText)
{
    // Three xpdfrc settings change the output. Latin1 turns é into the single byte 0xE9, dos gives
    // CR LF line ends, and "no" removes the form feeds.
    write_file(work_ / "home" / "xpdfrc", "textEncoding Latin1\ntextEOL dos\ntextPageBreaks no\n");
    const auto r = fnkagent({src("three.pdf"), dest("out.txt")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string text = read_file(work_ / "out.txt");
    EXPECT_NE(text.find("caf\xe9\r\n"), std::string::npos) << "Latin1 and CR LF";
    EXPECT_EQ(text.find('\f'), std::string::npos);
    EXPECT_EQ(text.find("\xc3\xa9"), std::string::npos);
}

TEST_F(TextAgent, SettingsAreKeptButNeverThePassword)
{
    const auto r = fnkagent({src("locked.pdf"), dest("out.txt"), "--pswd=user-secret"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::is_regular_file(work_ / "config" / "Tessaly" / "Fenkor.reg"));

    // The next start, in the wizard or the agent, sees the agent's values.
    setenv("XDG_CONFIG_HOME", (work_ / "config").c_str(), 1);
    setenv("HOME", (work_ / "home").c_str(), 1);
    {
        // The scope ends before the store file is read, so anything `loaded` writes when it is
        // destroyed is also covered by the password checks.
        fenkor_convertor loaded;
        EXPECT_EQ(loaded.source, (folder_ / "locked.pdf").string());
        EXPECT_EQ(loaded.destination, (work_ / "out.txt").string());
        EXPECT_EQ(loaded.password, "");
        EXPECT_TRUE(loaded.open_on_exit);
    }
    const std::string stored = read_file(work_ / "config" / "Tessaly" / "Fenkor.reg");
    // "user-secret" in the store's hex spelling.
    EXPECT_EQ(stored.find("757365722d736563726574"), std::string::npos);
    // The password is checked in both spellings: hex above, and as plain text here.
    EXPECT_EQ(stored.find("user-secret"), std::string::npos);
}

TEST_F(TextAgent, ConvertorToldNotToStoreLeavesTheStoredSettings)
{
    setenv("XDG_CONFIG_HOME", (work_ / "config").c_str(), 1);
    setenv("HOME", (work_ / "home").c_str(), 1);
    {
        // With nothing else set, this convertor's values are in the store once it leaves its
        // scope; that is what `after` finds.
        fenkor_convertor earlier;
        earlier.source = "earlier.pdf";
        earlier.set_page_range("2");
    }
    {
        // What the agent does after a failure.
        fenkor_convertor failed;
        failed.source = "failed.pdf";
        failed.set_page_range("3");
        // With store-on-exit turned off, neither "failed.pdf" nor page range "3" may reach the
        // store.
        failed.set_store_on_exit(false);
    }
    fenkor_convertor after;
    EXPECT_EQ(after.source, "earlier.pdf");
    EXPECT_EQ(after.pages().text(), "2");
}

// A damaged document: a page the library cannot load ends the run as in
// the agents that draw a page picture ("Page N cannot be drawn"), with the
// destination as it was and the settings of the run before; pages before it,
// when they are all that is listed, convert. Content the library reads only
// up to where it was cut, and a page without text, are no failure.
struct damaged_case {
    // The case's name, used in the test's name and in printed output.
    const char* name;
    const char* source;
    const char* pages;  // --pages=, none when empty
    // Expected exit status: 0 for a run that converts, kFailureStatus for one that stops.
    int status;
    // Expected stdout, compared exactly.
    const char* out;
    std::vector<std::string> found;  // in the text written
    std::vector<std::string> absent;
    // Makes gtest print only the case's name rather than the bytes of the whole struct.
    friend void PrintTo(const damaged_case& c, std::ostream* os) { *os << c.name; }
};

class TextAgentOnDamagedPages : public TextAgent, public testing::WithParamInterface<damaged_case> {};

TEST_P(TextAgentOnDamagedPages, StopsAtAPageTheLibraryCannotLoad)
{
    const damaged_case& c = GetParam();
    // The destination is alone in its own folder, so counting entries shows whether a temporary
    // file was left beside it.
    fs::create_directories(work_ / "out");
    const fs::path text = work_ / "out" / "doc.txt";
    write_file(text, "old contents");
    setenv("XDG_CONFIG_HOME", (work_ / "config").c_str(), 1);
    setenv("HOME", (work_ / "home").c_str(), 1);
    {
        // Stores "earlier.pdf" as the source, so afterwards the test can tell whether the agent's
        // run changed the settings.
        fenkor_convertor earlier;
        earlier.source = "earlier.pdf";
    }
    std::vector<std::string> args = {src(c.source), "--dest=" + text.string()};
    // An empty pages string means no --pages option, so the whole document is converted.
    if (*c.pages != '\0')
        args.push_back(std::string("--pages=") + c.pages);

    const auto r = fnkagent(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out, c.out);
    // The text written whole, or the earlier one byte for byte; never a
    // temporary file beside it.
    EXPECT_EQ(fs::directory_iterator(work_ / "out")->path(), text);
    EXPECT_EQ(std::distance(fs::directory_iterator(work_ / "out"), fs::directory_iterator()), 1);
    const std::string written = read_file(text);
    // A failed run must leave the earlier text byte for byte. A successful one is checked only
    // through found and absent.
    if (c.status != 0) {
        EXPECT_EQ(written, "old contents");
    }
    for (const std::string& found : c.found)
        EXPECT_NE(written.find(found), std::string::npos) << found << " in:\n" << written;
    for (const std::string& absent : c.absent)
        EXPECT_EQ(written.find(absent), std::string::npos) << absent << " in:\n" << written;
    fenkor_convertor after;
    // A successful run stores the fixture's full path as the source; a failed one leaves the value
    // stored before the run.
    EXPECT_EQ(after.source, c.status == 0 ? (folder_ / c.source).string() : "earlier.pdf");
}

// The lambda uses each case's name as the test's suffix, so the names must be unique and valid
// gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Documents, TextAgentOnDamagedPages,
    testing::Values(
        damaged_case{"pages_tree_loops", "looping_tree.pdf", "", kFailureStatus,
                     "Error:\nPage 3 cannot be drawn: the document is damaged.\n", {}, {}},
        damaged_case{"pages_tree_loops_after_the_pages_listed", "looping_tree.pdf", "2,1", 0, "",
                     {"Page 2", "Page 1"}, {"Page 3", "old contents"}},
        damaged_case{"contents_not_a_stream", "no_content_stream.pdf", "", kFailureStatus,
                     "Error:\nPage 2 cannot be drawn: the document is damaged.\n", {}, {}},
        damaged_case{"content_stream_cut_short", "cut_content.pdf", "", 0, "", {"Kept words"}, {"Lost"}},
        damaged_case{"content_length_lies", "lying_length.pdf", "", 0, "", {"Page 1", "Page 2", "Page 3"}, {}},
        damaged_case{"page_without_text", "blank_middle.pdf", "", 0, "", {"Page 1\n\f\f", "Page 3"}, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// {folder}: fixtures, {work}: this test's folder.
using test_support::refusal_case;

class TextRefusal : public TextAgent, public testing::WithParamInterface<refusal_case> {};

TEST_P(TextRefusal, MessageStatusAndTheSourceUntouched)
{
    const auto& c = GetParam();
    // A private copy of the source, so the bytes taken here can show that no case, including the
    // one whose destination is the source, wrote over it.
    fs::copy_file(folder_ / "three.pdf", work_ / "source.pdf");
    write_file(work_ / "readonly.txt", "keep me");
    // Without write permission, this file is the destination the read_only_destination case is
    // refused on.
    fs::permissions(work_ / "readonly.txt", fs::perms::owner_read | fs::perms::group_read);
    const std::string before = read_file(work_ / "source.pdf");
    // Settings of an earlier run, which a failed run must not change.
    setenv("XDG_CONFIG_HOME", (work_ / "config").c_str(), 1);
    setenv("HOME", (work_ / "home").c_str(), 1);
    {
        fenkor_convertor earlier;
        earlier.source = "earlier.pdf";
    }

    const std::string folder = folder_.string();
    const std::string work = work_.string();
    // expand_places replaces {folder} and {work} in the arguments and expected streams with this
    // run's real paths.
    const auto r = fnkagent(test_support::expand_places(c.args, folder, work));
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_EQ(r.out, test_support::expand_places(c.out, folder, work));
    EXPECT_EQ(r.err, test_support::expand_places(c.err, folder, work));
    EXPECT_EQ(read_file(work_ / "source.pdf"), before);
    EXPECT_EQ(read_file(work_ / "readonly.txt"), "keep me");
    // A process that ends with an error keeps the previous settings.
    fenkor_convertor after;
    EXPECT_EQ(after.source, "earlier.pdf");
}

// The message shared by the zero-byte and the garbage documents.
const char kCannotRead[] =
    "Error:\nThe program cannot read PDF document. It might be corrupted or does not comply with Adobe PDF "
    "format.\n";

INSTANTIATE_TEST_SUITE_P(
    BadInput, TextRefusal,
    testing::Values(
        refusal_case{"no_arguments", {}, "", kUsage},
        refusal_case{"help_is_no_option", {"--help"}, "", kUsage},
        refusal_case{"more_than_three_options",
                     {"--src={work}/source.pdf", "--dest={work}/o.txt", "--pages=1", "--pswd=x"},
                     "",
                     kUsage},
        refusal_case{"no_source", {"--dest={work}/o.txt"}, "", "You should specify source file\n"},
        refusal_case{"missing_source",
                     {"--src={work}/missing.pdf"},
                     "",
                     "Source file does not exist.\nPlease verify the correct file name was given.\n"},
        refusal_case{"invalid_page_range", {"--src={work}/source.pdf", "--pages=2,,3"}, "Error:\nInvalid page range\n", ""},
        refusal_case{"empty_file", {"--src={folder}/zero.pdf", "--dest={work}/o.txt"}, kCannotRead, ""},
        refusal_case{"malformed_file", {"--src={folder}/garbage.pdf", "--dest={work}/o.txt"}, kCannotRead, ""},
        refusal_case{"wrong_password",
                     {"--src={folder}/locked.pdf", "--dest={work}/o.txt", "--pswd=guess"},
                     "Error:\nIncorrect password\n",
                     ""},
        refusal_case{"missing_destination_folder",
                     {"--src={work}/source.pdf", "--dest={work}/missing/o.txt"},
                     "Error:\nDestination path does not exist. Please verify the correct path was given. "
                     "{work}/missing: No such file or directory\n",
                     ""},
        refusal_case{"read_only_destination",
                     {"--src={work}/source.pdf", "--dest={work}/readonly.txt"},
                     "Error:\nDestination name specifies an existing read-only file. {work}/readonly.txt: "
                     "Permission denied\n",
                     ""},
        refusal_case{"destination_is_the_source",
                     {"--src={work}/source.pdf", "--dest={work}/home/.././source.pdf"},
                     "Error:\nThe destination is the source PDF document itself. Please choose another "
                     "destination file.\n",
                     ""},
        refusal_case{"destination_is_a_folder",
                     {"--src={work}/source.pdf", "--dest={work}"},
                     "Error:\nCannot create the destination file. Make sure you have full access to the "
                     "destination directory. {work}: Is a directory\n",
                     ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
