// The agents end to end where a run must stop cleanly: a destination
// that is the source document under another spelling, a destination that
// cannot be written whole (a file-size limit stands in for a full disk,
// with SIGXFSZ ignored or left at its default), pages the PDF library
// cannot draw, and a stop signal that comes as the result is committed.
// Each case checks the exit status, the streams and what is left on disk.
#include "book_file.h"
#include "folder_files.h"
#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_options;
using test_support::run_program;

namespace {

constexpr int kFailureStatus = 255;
// The status of an agent that SIGTERM stopped.
constexpr int kStopStatus = 128 + SIGTERM;

// Under AddressSanitizer the agents' error stream may also carry the
// sanitizer's own report, so it is compared only in the normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kErrorStreamIsOurs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kErrorStreamIsOurs = false;
#else
constexpr bool kErrorStreamIsOurs = true;
#endif
#else
constexpr bool kErrorStreamIsOurs = true;
#endif

// The file-size limit of the honest-write runs, and the text fixture that
// gives every agent far more than that to write.
constexpr std::uint64_t kFileSizeLimit = 20 * 1024;  // bytes
// The word processor compresses each page picture into a temporary file
// first (some 60 kB for a page without drawings) and writes it as hex.
constexpr std::uint64_t kPictureFileSizeLimit = 300 * 1024;  // bytes
// The small page of many lines: its picture (drawn without the glyphs)
// takes a few kilobytes, the HTML agent's page file more than this limit.
constexpr std::uint64_t kPageFileSizeLimit = 10 * 1024;  // bytes
constexpr double kSmallPageSide = 200;   // points
constexpr int kSmallPageLines = 60;
constexpr double kSmallTextSize = 2;     // points
constexpr double kSmallLineAdvance = 3;  // points
constexpr int kSquaresAcross = 64;       // pixels of the picture page's image
constexpr int kPagesOfText = 12;
constexpr int kLinesPerPage = 50;
constexpr double kTextSize = 9;         // points
constexpr double kLineAdvance = 14;     // points
constexpr double kTopLine = 750;        // points from the bottom of the page
constexpr double kLeftMargin = 40;      // points
constexpr double kHugePageSide = 14400; // points: 200 inches, the largest page side

const char kDestinationIsSource[] =
    "Error:\nThe destination is the source PDF document itself. Please choose another destination file.\n";
const char kCannotWrite[] =
    "Error:\nCannot write the destination file. Make sure you have full access to the destination directory and "
    "there is enough room on the disk.\n";
const char kCannotStoreGraphics[] =
    "Error:\nCannot create file to store graphics. Make sure you have full access to the destination directory.\n";
const char kCannotWritePage[] = "Error:\nCannot write destination file\n";

const char kOldBytes[] = "bytes of an earlier run";

void expect_error_stream(const std::string& err, const std::string& expected)
{
    if (kErrorStreamIsOurs) {
        EXPECT_EQ(err, expected);
    }
}

using agent_tests::listing;
using agent_tests::names_in;
using agent_tests::read_file;

// One agent as these tests drive it: its program, where its output goes
// (a file, or for AMBAGENT a folder) and the first file it writes there.
struct agent_case {
    const char* name;
    const char* program;
    const char* destination;   // in the test's folder
    const char* first_output;  // in the test's folder
    const char* cannot_write_out;
    // The file-size limit of its honest-write run: large enough for the
    // agent's temporary files, far smaller than its output.
    std::uint64_t file_size_limit = kFileSizeLimit;
    friend void PrintTo(const agent_case& c, std::ostream* os) { *os << c.name; }
};

const agent_case kAgents[] = {
    {"VNLAGENT", VNLAGENT_PATH, "out/book.xls", "out/book.xls", kCannotWrite},
    {"QLNAGENT", QLNAGENT_PATH, "out/doc.xml", "out/doc.xml", kCannotWrite},
    {"FNKAGENT", FNKAGENT_PATH, "out/doc.txt", "out/doc.txt", kCannotWrite},
    {"DVKAGENT", DVKAGENT_PATH, "out/doc.rtf", "out/doc.rtf", kCannotWrite, kPictureFileSizeLimit},
    {"AMBAGENT", AMBAGENT_PATH, "out", "out/page0001.bmp", kCannotStoreGraphics},
};

class AgentRun : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("agent_refusals_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;

        document two;
        for (int i = 1; i <= 2; ++i)
            two.add_page(612, 792).text(72, 700, "Page " + std::to_string(i), {.size = 24});
        two.save(folder_ / "two.pdf");

        // The page tree claims a third page that is not there; the edit
        // keeps the length, so the cross-reference table stays right.
        std::string damaged = two.bytes();
        const auto count = damaged.find("/Count 2");
        ASSERT_NE(count, std::string::npos);
        damaged.replace(count, 8, "/Count 3");
        write_file(folder_ / "phantom_page.pdf", damaged);
        // The second page cannot be loaded; the first page's content stops
        // short of its /Length, or its /Length reaches past its end.
        const std::string pages = two.bytes();
        write_file(folder_ / "looping_tree.pdf", damage::looping_page_tree(pages));
        write_file(folder_ / "kid_not_a_page.pdf", damage::kid_not_a_page(pages, 1));
        write_file(folder_ / "no_content_stream.pdf", damage::contents_not_a_stream(pages, 1));
        // The same damage to a document of one page: the library loads
        // none.
        document one;
        one.add_page(612, 792).text(72, 700, "Page 1", {.size = 24});
        const std::string only_page = one.bytes();
        write_file(folder_ / "one_looping_tree.pdf", damage::looping_page_tree(only_page));
        write_file(folder_ / "one_kid_not_a_page.pdf", damage::kid_not_a_page(only_page, 0));
        write_file(folder_ / "one_no_content_stream.pdf", damage::contents_not_a_stream(only_page, 0));
        write_file(folder_ / "cut_content.pdf", damage::cut_content(pages, 0, "ge 1) Tj"));
        write_file(folder_ / "lying_length.pdf", damage::lying_content_length(pages, 0, 5000));

        document huge;
        huge.add_page(612, 792).text(72, 700, "Page 1", {.size = 24});
        // Its text near the top: the layout reads no text farther than 1583
        // points from a page's top left corner.
        huge.add_page(kHugePageSide, kHugePageSide).text(72, kHugePageSide - 100, "Page 2", {.size = 24});
        huge.save(folder_ / "huge_page.pdf");

        document text;
        for (int p = 1; p <= kPagesOfText; ++p) {
            page& pg = text.add_page(612, 792);
            for (int l = 0; l < kLinesPerPage; ++l)
                pg.text(kLeftMargin, kTopLine - l * kLineAdvance,
                        "Page " + std::to_string(p) + " line " + std::to_string(l + 1) +
                            ": the quick brown fox jumps over the lazy dog, 1234.56 and more words",
                        {.face = font::courier, .size = kTextSize});
        }
        text.save(folder_ / "text.pdf");

        document small;
        page& lines = small.add_page(kSmallPageSide, kSmallPageSide);
        for (int l = 0; l < kSmallPageLines; ++l)
            lines.text(kSmallTextSize, kSmallPageSide - (l + 1) * kSmallLineAdvance,
                       "line " + std::to_string(l + 1) + " of many words on a small page",
                       {.size = kSmallTextSize});
        small.save(folder_ / "small_page.pdf");

        // A page of one word over a picture of coloured squares, which no
        // JPEG holds in a few kilobytes.
        document picture;
        rgb_image squares = rgb_image::filled(kSquaresAcross, kSquaresAcross, white);
        for (int y = 0; y < kSquaresAcross; ++y)
            for (int x = 0; x < kSquaresAcross; ++x)
                squares.set(x, y, {(x * 37 % 11) / 10.0, (y * 53 % 7) / 6.0, ((x + y) % 5) / 4.0});
        picture.add_page(612, 792).image({0, 0, 612, 792}, squares).text(72, 700, "Page 1", {.size = 24});
        picture.save(folder_ / "picture_page.pdf");
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The documents and outputs in one folder, the home and settings
        // in another, the temporary folder in a third, so that what a run
        // leaves beside its files, or elsewhere, shows.
        work_ = folder_ / name / "work";
        temp_ = folder_ / name / "temp";
        const fs::path home = folder_ / name / "home";
        fs::remove_all(folder_ / name);
        fs::create_directories(work_);
        fs::create_directories(temp_);
        fs::create_directories(home);
        options_.variables = {{"HOME", home.string()},
                              {"XDG_CONFIG_HOME", (home / "config").string()},
                              {"TMPDIR", temp_.string()}};
    }

    test_support::program_result run(const char* program, const std::vector<std::string>& args) const
    {
        return run_program(program, args, options_);
    }
    static std::string src(const char* name) { return "--src=" + (folder_ / name).string(); }

    static inline fs::path folder_;
    fs::path work_;
    fs::path temp_;
    run_options options_;
};

// ---- the source is never a destination ------------------------------------------------

// The source and the destination as given on the command line, run in the
// test's folder, which holds source.pdf, a symbolic and a hard link to it.
struct spelling_case {
    const char* name;
    const char* source;
    const char* destination;  // "{work}" stands for the test's folder
    friend void PrintTo(const spelling_case& c, std::ostream* os) { *os << c.name; }
};

const spelling_case kSpellings[] = {
    {"same_path", "source.pdf", "source.pdf"},
    {"dot_slash", "source.pdf", "./source.pdf"},
    {"absolute_path", "source.pdf", "{work}/source.pdf"},
    {"symbolic_link", "{work}/source.pdf", "{work}/link.pdf"},
    {"hard_link", "{work}/source.pdf", "{work}/hard.pdf"},
};

class SourceAsDestination : public AgentRun,
                            public testing::WithParamInterface<std::tuple<agent_case, spelling_case>> {
protected:
    std::string place(std::string text) const
    {
        const std::string key = "{work}";
        if (const auto at = text.find(key); at != std::string::npos)
            text.replace(at, key.size(), work_.string());
        return text;
    }
};

TEST_P(SourceAsDestination, IsRefusedAndTheDocumentKeepsItsBytes)
{
    const auto& [agent, spelling] = GetParam();
    fs::copy_file(folder_ / "two.pdf", work_ / "source.pdf");
    fs::create_symlink("source.pdf", work_ / "link.pdf");
    fs::create_hard_link(work_ / "source.pdf", work_ / "hard.pdf");
    const std::string before = read_file(work_ / "source.pdf");
    const auto files_before = names_in(work_);
    options_.working_folder = work_;

    const auto r = run(agent.program,
                       {"--src=" + place(spelling.source), "--dest=" + place(spelling.destination)});
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_EQ(r.out, kDestinationIsSource);
    expect_error_stream(r.err, "");
    EXPECT_EQ(read_file(work_ / "source.pdf"), before);
    EXPECT_TRUE(fs::is_symlink(work_ / "link.pdf"));
    // Nothing was written beside it, not even a temporary file.
    EXPECT_EQ(names_in(work_), files_before) << listing(names_in(work_));
}

INSTANTIATE_TEST_SUITE_P(AllAgents, SourceAsDestination,
                         testing::Combine(testing::ValuesIn(kAgents), testing::ValuesIn(kSpellings)),
                         agent_tests::pair_name());

// ---- honest writes ----------------------------------------------------------------------

// A write under a file-size limit: each agent where it writes first, and
// the word-processor and HTML agents also where their page pictures go.
// Whether the agent starts with SIGXFSZ ignored or at its default, the
// write fails as on a full disk: the message names the file and the
// cause as the system gives it; the earlier file stays and no temporary is
// left, in its folder or the temporary folder.
struct limit_case {
    const char* name;
    const char* program;
    const char* source;
    const char* destination;   // in the test's folder
    const char* earlier_file;  // in the test's folder
    const char* cannot_write_out;
    const char* named_file;    // in the test's folder
    std::uint64_t file_size_limit;
    // The file named is the word processor's temporary page picture: the
    // name in the temporary folder starts with named_file and ends with
    // six random characters.
    bool temporary_picture = false;
    friend void PrintTo(const limit_case& c, std::ostream* os) { *os << c.name; }
};

constexpr std::size_t kRandomNameCharacters = 6;

const char kCannotStorePictureTemporary[] =
    "Error:\nCannot create temporary file to store graphics. Make sure you have full access to the Windows "
    "temporary directory.\n";

std::vector<limit_case> limit_cases()
{
    std::vector<limit_case> cases;
    for (const agent_case& agent : kAgents)
        cases.push_back({agent.name, agent.program, "text.pdf", agent.destination, agent.first_output,
                         agent.cannot_write_out, agent.first_output, agent.file_size_limit});
    cases.push_back({"DVKAGENT_picture", DVKAGENT_PATH, "text.pdf", "out/doc.rtf", "out/doc.rtf",
                     kCannotStorePictureTemporary, "dvkpict", kFileSizeLimit, true});
    cases.push_back({"SLKAGENT_picture", SLKAGENT_PATH, "picture_page.pdf", "out", "out/page_001.jpg",
                     kCannotStoreGraphics, "out/page_001.jpg", kPageFileSizeLimit});
    cases.push_back({"SLKAGENT_page", SLKAGENT_PATH, "small_page.pdf", "out", "out/page_001.html", kCannotWritePage,
                     "out/page_001.html", kPageFileSizeLimit});
    return cases;
}

using size_signal = run_options::size_signal;

class FileSizeLimit : public AgentRun, public testing::WithParamInterface<std::tuple<limit_case, size_signal>> {};

TEST_P(FileSizeLimit, FailedWriteKeepsTheOldDestinationAndLeavesNoTemporaryFile)
{
    const auto& [c, signal] = GetParam();
    const fs::path old_file = work_ / c.earlier_file;
    fs::create_directories(old_file.parent_path());
    pdf_fixture::write_file(old_file, kOldBytes);
    const fs::path folder = old_file.parent_path();
    options_.file_size_limit = c.file_size_limit;
    options_.file_size_signal = signal;

    const auto r = run(c.program, {src(c.source), "--dest=" + (work_ / c.destination).string()});
    EXPECT_EQ(r.status, kFailureStatus);
    // The message ends with the file and the system's cause.
    const std::string message = c.cannot_write_out;
    const std::string head = message.substr(0, message.size() - 1) + " " +
                             ((c.temporary_picture ? temp_ : work_) / c.named_file).string();
    const std::string tail = std::string(": ") + std::strerror(EFBIG) + "\n";
    if (c.temporary_picture) {
        EXPECT_TRUE(r.out.starts_with(head) && r.out.ends_with(tail) &&
                    r.out.size() == head.size() + kRandomNameCharacters + tail.size())
            << r.out;
    } else {
        EXPECT_EQ(r.out, head + tail);
    }
    // Nothing of the picture writers' own.
    expect_error_stream(r.err, "");
    EXPECT_EQ(read_file(old_file), kOldBytes);
    // The temporary file (name.part~ and six characters, or name.stage~0)
    // is gone with the failed write, and so is the page picture's.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{old_file.filename().string()}) << listing(names_in(folder));
    EXPECT_EQ(names_in(temp_), std::vector<std::string>{}) << listing(names_in(temp_));
}

INSTANTIATE_TEST_SUITE_P(AllAgents, FileSizeLimit,
                         testing::Combine(testing::ValuesIn(limit_cases()),
                                          testing::Values(size_signal::ignored, size_signal::at_default)),
                         [](const auto& param_info) {
                             return std::string(std::get<0>(param_info.param).name) +
                                    (std::get<1>(param_info.param) == size_signal::ignored ? "_signal_ignored"
                                                                                           : "_signal_at_default");
                         });

// ---- pages the library cannot draw --------------------------------------------------------

TEST_F(AgentRun, PictureAgentStopsAtAPageTheDocumentDoesNotHold)
{
    const auto r = run(AMBAGENT_PATH, {src("phantom_page.pdf"), "--dest=" + (work_ / "out").string()});
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_EQ(r.out, "Error:\nPage 3 cannot be drawn: the document is damaged.\n");
    expect_error_stream(r.err, "");
    EXPECT_EQ(names_in(work_ / "out"), (std::vector<std::string>{"page0001.bmp", "page0002.bmp"}));
}

TEST_F(AgentRun, PictureAgentStopsAtAPageTooLargeForTheMemory)
{
    const auto r = run(AMBAGENT_PATH, {src("huge_page.pdf"), "--dest=" + (work_ / "out").string()});
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_EQ(r.out, "Error:\nPage 2 cannot be drawn: it is too large for the memory at 150 dpi.\n");
    // The error stream may carry the library's own complaint about the size.
    EXPECT_EQ(names_in(work_ / "out"), std::vector<std::string>{"page0001.bmp"});
}

// Every agent on documents whose pages tree or page objects are damaged.
// The library loads no page 2 of a pages tree that loops, whose kid is no
// page object, or of a page whose /Contents is no stream, and so never
// starts drawing it: every agent stops there with one message, and an
// earlier destination stays as it was (the picture agent keeps the
// pictures new in its folder). A content stream cut short, or whose
// /Length lies, is read as far as the library finds it: every agent
// converts.
struct damaged_document {
    const char* name;
    const char* source;
    int undrawable_page;  // 0: none
    friend void PrintTo(const damaged_document& c, std::ostream* os) { *os << c.name; }
};

// One agent with its destination, as an earlier run left it: a file, or
// for the agents that write a folder of pages one earlier file inside it
// under the name this run gives page 1.
struct drawing_agent {
    const char* name;
    const char* program;
    const char* destination;    // in the test's folder
    const char* earlier_file;   // in the test's folder
    std::vector<std::string> options = {};  // the arrangement, where the agent has more than one
    friend void PrintTo(const drawing_agent& c, std::ostream* os) { *os << c.name; }
};

const damaged_document kDamagedDocuments[] = {
    {"pages_tree_loops", "looping_tree.pdf", 2},
    {"kid_not_a_page", "kid_not_a_page.pdf", 2},
    {"contents_not_a_stream", "no_content_stream.pdf", 2},
    {"page_not_in_the_tree", "phantom_page.pdf", 3},
    {"content_cut_short", "cut_content.pdf", 0},
    {"content_length_lies", "lying_length.pdf", 0},
};

// The damage above to the second page of a document, and to its only
// page: the pages before the damaged one are drawn, none after it.
const damaged_document kDamagedEarlyPages[] = {
    {"second_page_tree_loops", "looping_tree.pdf", 2},
    {"second_kid_not_a_page", "kid_not_a_page.pdf", 2},
    {"second_contents_not_a_stream", "no_content_stream.pdf", 2},
    {"only_page_tree_loops", "one_looping_tree.pdf", 1},
    {"only_kid_not_a_page", "one_kid_not_a_page.pdf", 1},
    {"only_contents_not_a_stream", "one_no_content_stream.pdf", 1},
};

// Every agent, the word processor in both its arrangements: flowing text
// (the default) and the page's layout kept in frames.
const drawing_agent kAllAgents[] = {
    {"VNLAGENT", VNLAGENT_PATH, "out/book.xls", "out/book.xls"},
    {"QLNAGENT", QLNAGENT_PATH, "out/doc.xml", "out/doc.xml"},
    {"FNKAGENT", FNKAGENT_PATH, "out/doc.txt", "out/doc.txt"},
    {"DVKAGENT", DVKAGENT_PATH, "out/doc.rtf", "out/doc.rtf"},
    {"DVKAGENT_exact", DVKAGENT_PATH, "out/doc.rtf", "out/doc.rtf", {"--mode=1"}},
    {"AMBAGENT", AMBAGENT_PATH, "out", "out/page0001.bmp"},
    {"SLKAGENT", SLKAGENT_PATH, "out", "out/page_001.html"},
};

// The agent's command line: the source option, its destination in the
// test's folder, its arrangement, then `more`.
std::vector<std::string> agent_arguments(const drawing_agent& agent, const std::string& source, const fs::path& work,
                                         const std::vector<std::string>& more = {})
{
    std::vector<std::string> args = {source, "--dest=" + (work / agent.destination).string()};
    args.insert(args.end(), agent.options.begin(), agent.options.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class DamagedDocument : public AgentRun,
                        public testing::WithParamInterface<std::tuple<drawing_agent, damaged_document>> {};

TEST_P(DamagedDocument, StopsAtAPageTheLibraryCannotLoadOrConverts)
{
    const auto& [agent, document] = GetParam();
    fs::create_directories(work_ / "out");
    const auto r = run(agent.program, agent_arguments(agent, src(document.source), work_));
    if (document.undrawable_page != 0) {
        EXPECT_EQ(r.status, kFailureStatus);
        EXPECT_EQ(r.out, "Error:\nPage " + std::to_string(document.undrawable_page) +
                             " cannot be drawn: the document is damaged.\n");
    } else {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(names_in(work_ / "out").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(AllAgents, DamagedDocument,
                         testing::Combine(testing::ValuesIn(kAllAgents), testing::ValuesIn(kDamagedDocuments)),
                         agent_tests::pair_name());

// The damage to the second or the only page, over the destination of an
// earlier run: every agent ends with the message and leaves the earlier
// file byte for byte, and nothing beside it (the word processor too, in
// either arrangement, though it converted the page before the damaged
// one; the picture agent's page 1 would replace the earlier file only at
// the end).
class DamagedPageOverEarlierRun : public AgentRun,
                                  public testing::WithParamInterface<std::tuple<drawing_agent, damaged_document>> {};

TEST_P(DamagedPageOverEarlierRun, KeepsTheEarlierDestination)
{
    const auto& [agent, document] = GetParam();
    const fs::path earlier = work_ / agent.earlier_file;
    fs::create_directories(earlier.parent_path());
    pdf_fixture::write_file(earlier, kOldBytes);

    const auto r = run(agent.program, agent_arguments(agent, src(document.source), work_));
    EXPECT_EQ(r.status, kFailureStatus) << r.out << r.err;
    EXPECT_EQ(r.out, "Error:\nPage " + std::to_string(document.undrawable_page) +
                         " cannot be drawn: the document is damaged.\n");
    EXPECT_EQ(read_file(earlier), kOldBytes);
    EXPECT_EQ(names_in(earlier.parent_path()), std::vector<std::string>{earlier.filename().string()})
        << listing(names_in(earlier.parent_path()));
    EXPECT_EQ(names_in(temp_), std::vector<std::string>{}) << listing(names_in(temp_));
}

INSTANTIATE_TEST_SUITE_P(AllAgents, DamagedPageOverEarlierRun,
                         testing::Combine(testing::ValuesIn(kAllAgents), testing::ValuesIn(kDamagedEarlyPages)),
                         agent_tests::pair_name());

// The spreadsheet agent lays out text and needs no page picture: a page
// too large to be drawn at 150 dpi converts, with the text of every page.
struct drawable_case {
    const char* name;
    const char* source;
    std::vector<std::string> page_texts;
    friend void PrintTo(const drawable_case& c, std::ostream* os) { *os << c.name; }
};

class SheetAgentOnUndrawablePages : public AgentRun, public testing::WithParamInterface<drawable_case> {};

TEST_P(SheetAgentOnUndrawablePages, ConvertsTheTextOfTheGoodPages)
{
    const auto& c = GetParam();
    const fs::path book = work_ / "book.xls";
    const auto r = run(VNLAGENT_PATH, {src(c.source), "--dest=" + book.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    const auto sheets = vnltest::read_book(book.string());
    ASSERT_GE(sheets.size(), c.page_texts.size()) << "not a workbook, or pages missing";
    for (std::size_t i = 0; i < c.page_texts.size(); ++i)
        EXPECT_NE(sheets[i].all_text().find(c.page_texts[i]), std::string::npos)
            << sheets[i].name << ": " << sheets[i].all_text();
}

INSTANTIATE_TEST_SUITE_P(Documents, SheetAgentOnUndrawablePages,
                         testing::Values(drawable_case{"huge_page", "huge_page.pdf", {"Page 1", "Page 2"}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The word processor needs each page's picture: it stops at the first page
// it cannot draw, in either arrangement, and an earlier document stays as
// it was, byte for byte, with nothing beside it. Without pictures the text
// of a page too large for its picture is converted; a page the library
// never starts stops the run all the same.
struct undrawable_case {
    const char* name;
    const char* source;
    const char* message;
    bool converts_without_pictures;
    std::vector<std::string> texts;  // of the document converted without pictures
    friend void PrintTo(const undrawable_case& c, std::ostream* os) { *os << c.name; }
};

class WordAgentOnUndrawablePages : public AgentRun, public testing::WithParamInterface<undrawable_case> {};

TEST_P(WordAgentOnUndrawablePages, KeepsTheEarlierDocument)
{
    const auto& c = GetParam();
    for (const drawing_agent& agent : kAllAgents) {
        if (std::string(agent.program) != DVKAGENT_PATH)
            continue;
        SCOPED_TRACE(agent.name);
        const fs::path rtf = work_ / agent.destination;
        fs::create_directories(rtf.parent_path());
        pdf_fixture::write_file(rtf, kOldBytes);
        const auto r = run(agent.program, agent_arguments(agent, src(c.source), work_));
        EXPECT_EQ(r.status, kFailureStatus);
        EXPECT_EQ(r.out, c.message);
        EXPECT_EQ(read_file(rtf), kOldBytes);
        EXPECT_EQ(names_in(rtf.parent_path()), std::vector<std::string>{rtf.filename().string()})
            << listing(names_in(rtf.parent_path()));
        EXPECT_EQ(names_in(temp_), std::vector<std::string>{}) << listing(names_in(temp_));

        const auto text_only = run(agent.program, agent_arguments(agent, src(c.source), work_, {"--no_graph"}));
        const std::string document = read_file(rtf);
        if (c.converts_without_pictures) {
            EXPECT_EQ(text_only.status, 0) << text_only.out << text_only.err;
            for (const std::string& text : c.texts)
                EXPECT_NE(document.find(text), std::string::npos) << text;
        } else {
            EXPECT_EQ(text_only.status, kFailureStatus);
            // After the notice of each page converted without its picture.
            EXPECT_TRUE(text_only.out.ends_with(c.message)) << text_only.out;
            EXPECT_EQ(document, kOldBytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, WordAgentOnUndrawablePages,
    testing::Values(undrawable_case{"phantom_page", "phantom_page.pdf",
                                    "Error:\nPage 3 cannot be drawn: the document is damaged.\n", false, {}},
                    undrawable_case{"huge_page", "huge_page.pdf",
                                    "Error:\nPage 2 cannot be drawn: it is too large for the memory at 150 dpi.\n",
                                    true, {"Page 1", "Page 2"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- a stop signal at the commit ----------------------------------------------------------

// A stop signal that comes as the run puts its result in place (sent by
// the agent's test hook, TESSALY_TEST_STOP): one that came before the
// commit puts nothing in place, and the agent ends quietly with the
// signal's status, the earlier destination byte for byte and nothing
// beside it; one that comes while the commit runs waits for its end, and
// the agent ends with 0, the new destination in place. No temporary file
// is left either way.
struct commit_stop {
    const char* name;  // the hook's point
    int status;
    bool replaced;  // the destination is the new one
    friend void PrintTo(const commit_stop& c, std::ostream* os) { *os << c.name; }
};

const commit_stop kCommitStops[] = {
    {"before_commit", kStopStatus, false},
    {"in_commit", 0, true},
};

class StopAtTheCommit : public AgentRun,
                        public testing::WithParamInterface<std::tuple<drawing_agent, commit_stop>> {};

TEST_P(StopAtTheCommit, TheStatusTellsWhetherTheDestinationWasReplaced)
{
#if !defined(TESSALY_TEST_HOOKS)
    GTEST_SKIP() << "the agents are built without their test hooks";
#endif
    const auto& [agent, stop] = GetParam();
    const fs::path earlier = work_ / agent.earlier_file;
    const fs::path folder = earlier.parent_path();
    fs::create_directories(folder);
    pdf_fixture::write_file(earlier, kOldBytes);
    options_.variables.emplace_back("TESSALY_TEST_STOP", stop.name);

    // Page 1 alone: a page-set agent's page 1 replaces the earlier file
    // with the rest of the set, at the commit.
    const auto r = run(agent.program, agent_arguments(agent, src("two.pdf"), work_, {"--pages=1"}));
    EXPECT_EQ(r.status, stop.status) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    expect_error_stream(r.err, "");
    const std::string now = read_file(earlier);
    if (stop.replaced) {
        EXPECT_NE(now, kOldBytes);
        EXPECT_FALSE(now.empty());
        for (const std::string& name : names_in(folder)) {
            EXPECT_EQ(name.find(".part~"), std::string::npos) << name;
            EXPECT_EQ(name.find(".stage~"), std::string::npos) << name;
        }
    } else {
        EXPECT_EQ(now, kOldBytes);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{earlier.filename().string()}) << listing(names_in(folder));
    }
    EXPECT_EQ(names_in(temp_), std::vector<std::string>{}) << listing(names_in(temp_));
}

INSTANTIATE_TEST_SUITE_P(AllAgents, StopAtTheCommit,
                         testing::Combine(testing::ValuesIn(kAllAgents), testing::ValuesIn(kCommitStops)),
                         agent_tests::pair_name());

}  // namespace
