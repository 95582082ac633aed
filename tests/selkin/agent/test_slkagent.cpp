// SLKAGENT end to end on fixture documents: the files it writes and how
// they are numbered, the two forms, and its refusals with their streams
// and status.
#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;

namespace {

// Exit status of every refusal and failed run below; successful runs end with 0.
constexpr int kFailureStatus = 255;

// Compared byte for byte with the error stream of each usage refusal, the trailing blank line
// included.
const char kUsage[] =
    "SLKAGENT v3.3\n"
    "Usage: SLKAGENT.EXE OPTIONS\n"
    "\n"
    "   --dest=...   path to the destination HTML document\n"
    "   --help       display this help message and exit\n"
    "   --no_graph   don't convert PDF drawing (lines, polygon, etc)\n"
    "   --no_pict    don't convert pictures\n"
    "   --pages=...  page numbers and/or pages ranges separated by commas.\n"
    "                For example: 1,3,5-10\n"
    "   --pswd=...   password for the source PDF document (if any)\n"
    "   --single     convert PDF file into a single HTML file\n"
    "   --src=...    path to the source PDF document\n"
    "\n";

// Files the multi-file form writes besides the per-page HTML and JPEG files; of these the single
// form writes only index.html.
const std::set<std::string> kNavigationSet = {
    "dfirst.gif", "dlast.gif", "dnext.gif", "dprev.gif",  "efirst.gif", "elast.gif",     "enext.gif",  "eprev.gif",
    "dminus.gif", "eminus.gif", "dplus.gif", "eplus.gif", "page.gif",   "bookmark.html", "index.html", "nav.html",
    "func.js"};

// Reads the whole file as bytes; a missing file gives an empty string, so the searches on it fail
// their expectations instead of throwing.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Bare names of the folder's direct entries; subfolders are not entered, and std::filesystem
// throws if the folder is missing.
std::set<std::string> files_in(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Width and height from a baseline JPEG's frame header.
std::pair<int, int> jpeg_size(const fs::path& path)
{
    const std::string b = read_file(path);
    // Starts at 2 to step over the start-of-image marker; each segment begins with 0xFF, its
    // marker byte and a two-byte big-endian length that counts itself, and i + 9 < size keeps
    // bytes i..i+8 readable.
    for (std::size_t i = 2; i + 9 < b.size();) {
        if (static_cast<unsigned char>(b[i]) != 0xFF)
            break;
        const auto marker = static_cast<unsigned char>(b[i + 1]);
        const auto at = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(b[i + k])); };
        // In the baseline frame header (marker 0xC0) bytes 5-6 hold the height and 7-8 the width,
        // big-endian, so the pair is returned as width, height.
        if (marker == 0xC0)
            return {at(7) * 256 + at(8), at(5) * 256 + at(6)};
        // Skips the two marker bytes plus the segment length; a segment of length 16 found at i =
        // 2 moves i to 20.
        i += 2 + static_cast<std::size_t>(at(2) * 256 + at(3));
    }
    // Also reached when a byte other than 0xFF stands where a marker should, so {0, 0} means no
    // frame header was found.
    return {0, 0};
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // Restarts one past each hit, so overlapping occurrences are counted too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class HtmlAgent : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One folder per process id, emptied first, so concurrent runs and leftovers of an earlier
        // run don't mix.
        folder_ = fs::temp_directory_path() / ("slkagent_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        using namespace pdf_fixture;
        document three;
        for (int i = 1; i <= 3; ++i)
            three.add_page(612, 792).text(72, 700, "Page" + std::to_string(i));
        three.save(folder_ / "three.pdf");
        document two;
        two.add_page(595, 842).text(72, 700, "First").line(72, 600, 500, 600, 0.5);
        two.add_page(595, 842).text(72, 700, "Second");
        two.save(folder_ / "two.pdf");
        document locked;
        locked.add_page(612, 792).text(72, 700, "Secret");
        locked.encrypt("user-secret", "owner-secret");
        locked.save(folder_ / "locked.pdf");
        // An empty file, used as a source that cannot be read as PDF.
        std::ofstream(folder_ / "zero.pdf", std::ios::binary).flush();
        // A regular file, given as destination to test the refusal of a file name.
        std::ofstream(folder_ / "plain.txt") << "not a folder";
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    static test_support::program_result run(std::vector<std::string> arguments)
    {
        // XDG_CONFIG_HOME points inside the test folder, so whatever the program stores there is
        // what the password test searches, and it is removed with the folder.
        return run_program(SLKAGENT_PATH, arguments, {{"XDG_CONFIG_HOME", (folder_ / "config").string()}});
    }
    static std::string src(const char* name) { return "--src=" + (folder_ / name).string(); }
    static fs::path out(const char* name) { return folder_ / name; }
    static std::string dest(const char* name) { return "--dest=" + out(name).string(); }

    static fs::path folder_;
};

fs::path HtmlAgent::folder_;

TEST_F(HtmlAgent, MultiFileFormWritesTheSetAPageAndAPicturePerPage)
{
    // The destination's parent does not exist beforehand, so a zero status here shows the nested
    // path gets created.
    const auto r = run({src("three.pdf"), dest("all/deeper")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path folder = out("all/deeper");
    std::set<std::string> expected = kNavigationSet;
    for (const char* name : {"page_001.html", "page_001.jpg", "page_002.html", "page_002.jpg", "page_003.html",
                             "page_003.jpg"})
        expected.insert(name);
    EXPECT_EQ(files_in(folder), expected);
    // Letter pages are 612 by 792 points; 612·150/72 = 1275 and 792·150/72 = 1650 give the
    // expected picture size.
    EXPECT_EQ(jpeg_size(folder / "page_002.jpg"), std::make_pair(1275, 1650));
    const std::string page = read_file(folder / "page_002.html");
    EXPECT_NE(page.find("Page2"), std::string::npos);
    EXPECT_NE(page.find("three.pdf - page 2 of 3"), std::string::npos);
    EXPECT_NE(page.find("src=\"page_002.jpg\""), std::string::npos);
    // One bookmark row per converted page.
    EXPECT_EQ(count_of(read_file(folder / "bookmark.html"), "<tr>"), 3u);
}

// One counter numbers page files and pictures; only listed pages inside
// the document count in the bookmark list, the bar and the titles.
TEST_F(HtmlAgent, PageListsNumberTheFilesInListOrder)
{
    struct list_case {
        const char* folder;
        const char* source;
        const char* pages;
        std::vector<std::pair<const char*, const char*>> file_and_text;  // page_N.html holds the text
        int counted;
        std::pair<int, int> picture;
    };
    // 3,1 writes page 3 first; page 99 of a two-page document is dropped without error; the huge
    // range keeps only page 2. The A4 size is 595·150/72 ≈ 1239.6 → 1240 by 842·150/72 ≈ 1754.2 →
    // 1754.
    const list_case cases[] = {
        {"list31", "three.pdf", "--pages=3,1", {{"page_001.html", "Page3"}, {"page_002.html", "Page1"}}, 2,
         {1275, 1650}},
        {"list199", "two.pdf", "--pages=1,99", {{"page_001.html", "First"}}, 1, {1240, 1754}},
        {"listhuge", "two.pdf", "--pages=2-2000000000", {{"page_001.html", "Second"}}, 1, {1240, 1754}},
    };
    for (const list_case& c : cases) {
        const auto r = run({src(c.source), dest(c.folder), c.pages});
        ASSERT_EQ(r.status, 0) << c.pages << r.out << r.err;
        const fs::path folder = out(c.folder);
        std::set<std::string> expected = kNavigationSet;
        int n = 0;
        for (const auto& [file, text] : c.file_and_text) {
            EXPECT_NE(read_file(folder / file).find(text), std::string::npos) << c.pages << " " << file;
            expected.insert(file);
            char picture[32];
            // Pictures share the page files' counter, so the n-th listed page gets page_00n.jpg
            // whatever its number in the document.
            std::snprintf(picture, sizeof picture, "page_%03d.jpg", ++n);
            expected.insert(picture);
            EXPECT_EQ(jpeg_size(folder / picture), c.picture) << c.pages;
        }
        EXPECT_EQ(files_in(folder), expected) << c.pages;
        const std::string count = std::to_string(c.counted);
        EXPECT_EQ(count_of(read_file(folder / "bookmark.html"), "<tr>"), static_cast<std::size_t>(c.counted))
            << c.pages;
        EXPECT_NE(read_file(folder / "nav.html").find("var lastpage=" + count + ";"), std::string::npos) << c.pages;
        // The title ends with the counted total, so pages dropped from the list don't count in "of
        // N".
        EXPECT_NE(read_file(folder / "page_001.html").find(" of " + count + "\""), std::string::npos) << c.pages;
    }
}

TEST_F(HtmlAgent, SingleFormWritesIndexAndPicturesOnly)
{
    const auto r = run({src("three.pdf"), dest("single"), "--single", "--pages=2,3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Two listed pages give two pictures numbered from 001, and no navigation files.
    EXPECT_EQ(files_in(out("single")), (std::set<std::string>{"index.html", "page_001.jpg", "page_002.jpg"}));
    const std::string index = read_file(out("single") / "index.html");
    // Pages enter the one file in list order, and the single closing tag shows they were not
    // written as separate documents.
    EXPECT_LT(index.find("Page2"), index.find("Page3"));
    EXPECT_EQ(count_of(index, "</html>"), 1u);
}

TEST_F(HtmlAgent, PasswordOpensTheDocumentAndIsNeverStored)
{
    const auto r = run({src("locked.pdf"), dest("locked"), "--pswd=user-secret"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(out("locked") / "page_001.html").find("Secret"), std::string::npos);
    // The config folder need not exist; when it does, no regular file anywhere in it may hold the
    // password.
    if (fs::exists(folder_ / "config")) {
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "config")) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(read_file(entry.path()).find("user-secret"), std::string::npos) << entry.path();
            }
        }
    }
}

// Usage and argument errors on the error stream, errors as "Error:" and
// the message on standard output, as every agent tells them.
TEST_F(HtmlAgent, BadInputsAreRefusedOnTheirStreams)
{
    struct refusal {
        const char* what;
        std::vector<std::string> arguments;
        std::string err;
        // Defaults to empty: usage and argument errors leave standard output blank.
        std::string out = "";
    };
    const std::string three = src("three.pdf");
    const refusal cases[] = {
        {"no options", {}, kUsage},
        {"help", {"--help"}, kUsage},
        {"unknown option", {three, dest("u"), "--format=1"}, kUsage},
        {"seven options",
         {dest("seven"), "--no_graph", "--no_pict", "--pages=1", "--pswd=x", "--single", three},
         kUsage},
        {"no source", {dest("n")}, "You must specify the source file\n"},
        {"missing source",
         {src("absent.pdf"), dest("n")},
         "Source file does not exist.\nPlease verify the correct file name was given.\n"},
        {"no destination", {three}, "You must specify the destination path\n"},
        {"a file as destination",
         {three, dest("plain.txt")},
         "",
         "Error:\nYou must enter path to the resulting HTML files, not a file name\n"},
        {"invalid page list", {three, dest("n"), "--pages=2-x"}, "", "Error:\nInvalid page range\n"},
        {"wrong password", {src("locked.pdf"), dest("n"), "--pswd=wrong"}, "", "Error:\nIncorrect password\n"},
        {"empty file",
         {src("zero.pdf"), dest("n")},
         "",
         "Error:\nThe program cannot read PDF document. It might be corrupted or does not comply with Adobe PDF "
         "format.\n"},
    };
    for (const refusal& c : cases) {
        const auto r = run(c.arguments);
        EXPECT_EQ(r.status, kFailureStatus) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
    // Any six of the seven options are accepted.
    const auto six = run({dest("six"), "--no_graph", "--no_pict", "--pages=1", "--single", three});
    EXPECT_EQ(six.status, 0) << six.out << six.err;
    // Every refusal above that named "n" as destination ended before creating it.
    EXPECT_FALSE(fs::exists(out("n")));
}

TEST_F(HtmlAgent, AFileThatCannotBeWrittenEndsTheRun)
{
    // A folder bearing the first page file's name makes opening that file fail with the system's
    // message "Is a directory".
    fs::create_directories(out("blocked") / "page_001.html");
    const auto r = run({src("three.pdf"), dest("blocked")});
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_EQ(r.out, "Error:\nCannot open destination file " + (out("blocked") / "page_001.html").string() +
                         ": Is a directory\n");
    EXPECT_EQ(r.err, "");
    // The run stops at the first failed write: no picture for page 1 and no later page file.
    EXPECT_FALSE(fs::exists(out("blocked") / "page_001.jpg"));
    EXPECT_FALSE(fs::exists(out("blocked") / "page_002.html"));

    // Page 1 is written, the picture of page 2 is blocked, and the run ends before page 3.
    fs::create_directories(out("blocked_picture") / "page_002.jpg");
    const auto p = run({src("three.pdf"), dest("blocked_picture")});
    EXPECT_EQ(p.status, kFailureStatus);
    EXPECT_EQ(p.out,
              "Error:\nCannot create file to store graphics. Make sure you have full access to the destination "
              "directory. " +
                  (out("blocked_picture") / "page_002.jpg").string() + ": Is a directory\n");
    EXPECT_EQ(p.err, "");
    EXPECT_FALSE(fs::exists(out("blocked_picture") / "page_003.html"));
}

}  // namespace
