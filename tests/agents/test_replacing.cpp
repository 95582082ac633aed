// How the agents replace what a user had: the temporary file beside the
// destination is never a file or link someone planted, a replaced file
// keeps its permission bits, a destination that is a link stays one, a
// page list with no page of the document changes nothing, and an agent
// ended by a signal leaves the older destination and no temporary file.
#include "folder_files.h"
#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_options;
using test_support::run_program;

namespace {

constexpr int kFailureStatus = 255;
constexpr int kSignalStatusBase = 128;
// Links planted at the names a predictable temporary file would take:
// this many process ids after the test's own.
constexpr int kPlantedPids = 400;
// The long document of the signal cases: far more pages than any agent
// converts before the signal reaches it.
constexpr int kLongDocumentPages = 600;
constexpr int kLinesPerPage = 40;
// How long the signal cases wait for the run to start writing: a bound
// for a hung agent, not a measure of speed.
constexpr auto kStartDeadline = std::chrono::minutes(1);
constexpr auto kPollPause = std::chrono::milliseconds(2);

const char kOldBytes[] = "bytes of an earlier run";
const char kNoPageInDocument[] = "Error:\nNone of the pages to convert is in the document.\n";

using agent_tests::listing;
using agent_tests::names_in;
using agent_tests::read_file;

unsigned permission_bits(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// One single-file agent: its program, the destination's name and options
// that keep its runs short.
struct agent_case {
    const char* name;
    const char* program;
    const char* destination;
    std::vector<std::string> options = {};
    friend void PrintTo(const agent_case& c, std::ostream* os) { *os << c.name; }
};

const agent_case kSingleFileAgents[] = {
    {"VNLAGENT", VNLAGENT_PATH, "book.xls"},
    {"QLNAGENT", QLNAGENT_PATH, "doc.xml"},
    {"FNKAGENT", FNKAGENT_PATH, "doc.txt"},
    {"DVKAGENT", DVKAGENT_PATH, "doc.rtf", {"--no_graph"}},
};

class Replacing : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("agent_replacing_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;
        document two;
        for (int i = 1; i <= 2; ++i)
            two.add_page(612, 792).text(72, 700, "Page " + std::to_string(i), {.size = 24});
        two.save(folder_ / "two.pdf");
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        work_ = folder_ / name / "work";
        home_ = folder_ / name / "home";
        fs::remove_all(folder_ / name);
        fs::create_directories(work_);
        fs::create_directories(home_);
        options_.variables = {{"HOME", home_.string()}, {"XDG_CONFIG_HOME", (home_ / "config").string()}};
    }

    test_support::program_result convert(const agent_case& agent, const fs::path& destination,
                                         std::vector<std::string> more = {}) const
    {
        std::vector<std::string> args = {"--src=" + (folder_ / "two.pdf").string(), "--dest=" + destination.string()};
        args.insert(args.end(), agent.options.begin(), agent.options.end());
        args.insert(args.end(), more.begin(), more.end());
        return run_program(agent.program, args, options_);
    }

    static inline fs::path folder_;
    fs::path work_;
    fs::path home_;
    run_options options_;
};

// ---- the temporary file ------------------------------------------------------------------

class PlantedLinks : public Replacing, public testing::WithParamInterface<agent_case> {};

// A link at every name "<dest>.part~<pid>" the agent's process could
// have: the temporary file is made under a name nobody can foresee, so
// the planted links and the file they point to stay as they were.
TEST_P(PlantedLinks, AreNeverWrittenThrough)
{
    const agent_case& agent = GetParam();
    const fs::path destination = work_ / agent.destination;
    const fs::path victim = home_ / "victim";
    pdf_fixture::write_file(victim, kOldBytes);
    pdf_fixture::write_file(destination, kOldBytes);
    const int first = static_cast<int>(::getpid()) + 1;
    for (int pid = first; pid < first + kPlantedPids; ++pid)
        fs::create_symlink(victim, destination.string() + ".part~" + std::to_string(pid));

    const auto r = convert(agent, destination);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(victim), kOldBytes);
    EXPECT_FALSE(fs::is_symlink(destination));
    EXPECT_NE(read_file(destination), kOldBytes);
    int links = 0;
    for (const auto& entry : fs::directory_iterator(work_))
        links += fs::is_symlink(entry.symlink_status()) && fs::read_symlink(entry.path()) == victim ? 1 : 0;
    EXPECT_EQ(links, kPlantedPids);
    EXPECT_EQ(names_in(work_).size(), static_cast<std::size_t>(kPlantedPids) + 1) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(SingleFileAgents, PlantedLinks, testing::ValuesIn(kSingleFileAgents), agent_tests::case_name());

// ---- permission bits -----------------------------------------------------------------------

struct mode_case {
    const char* name;
    int old_mode;  // -1: no destination before the run
    mode_t umask;
    unsigned expected;
    friend void PrintTo(const mode_case& c, std::ostream* os) { *os << c.name; }
};

const mode_case kModes[] = {
    {"private_file_stays_private", 0600, 022, 0600},
    {"group_readable_file_keeps_its_bits", 0640, 077, 0640},
    {"set_id_bits_are_not_passed_on", 06755, 022, 0755},
    {"new_file_under_umask_022", -1, 022, 0644},
    {"new_file_under_umask_077", -1, 077, 0600},
};

class PermissionBits : public Replacing, public testing::WithParamInterface<std::tuple<agent_case, mode_case>> {};

TEST_P(PermissionBits, OfTheReplacedFileOrTheUmask)
{
    const auto& [agent, c] = GetParam();
    const fs::path destination = work_ / agent.destination;
    if (c.old_mode >= 0) {
        pdf_fixture::write_file(destination, kOldBytes);
        ASSERT_EQ(::chmod(destination.c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    // The agent inherits the umask.
    const mode_t saved = ::umask(c.umask);
    const auto r = convert(agent, destination);
    ::umask(saved);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(destination), kOldBytes);
    EXPECT_EQ(permission_bits(destination), c.expected) << std::oct << permission_bits(destination);
    EXPECT_EQ(names_in(work_), std::vector<std::string>{agent.destination}) << listing(names_in(work_));
}

INSTANTIATE_TEST_SUITE_P(SingleFileAgents, PermissionBits,
                         testing::Combine(testing::ValuesIn(kSingleFileAgents), testing::ValuesIn(kModes)),
                         agent_tests::pair_name());

// ---- links -----------------------------------------------------------------------------------

class LinkedDestination : public Replacing, public testing::WithParamInterface<agent_case> {};

// A destination that is a symbolic link (relative, to a file in another
// folder) is written through: the link stays, its target gets the new
// content, and nothing is left beside either.
TEST_P(LinkedDestination, SymbolicLinkStaysAndItsTargetIsReplaced)
{
    const agent_case& agent = GetParam();
    const fs::path target = work_ / "real" / agent.destination;
    fs::create_directories(target.parent_path());
    pdf_fixture::write_file(target, kOldBytes);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const fs::path link = work_ / agent.destination;
    fs::create_symlink(fs::path("real") / agent.destination, link);

    const auto r = convert(agent, link);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("real") / agent.destination);
    const std::string written = read_file(target);
    EXPECT_NE(written, kOldBytes);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(permission_bits(target), 0600u);
    EXPECT_EQ(names_in(work_ / "real"), std::vector<std::string>{agent.destination});
    EXPECT_EQ(names_in(work_), (std::vector<std::string>{agent.destination, "real"}));
}

// A replaced destination is a new file: another hard link to the old one
// keeps the old content.
TEST_P(LinkedDestination, OtherHardLinksKeepTheOldContent)
{
    const agent_case& agent = GetParam();
    const fs::path destination = work_ / agent.destination;
    pdf_fixture::write_file(destination, kOldBytes);
    fs::create_hard_link(destination, work_ / "other");

    const auto r = convert(agent, destination);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(destination), kOldBytes);
    EXPECT_EQ(read_file(work_ / "other"), kOldBytes);
}

INSTANTIATE_TEST_SUITE_P(SingleFileAgents, LinkedDestination, testing::ValuesIn(kSingleFileAgents), agent_tests::case_name());

// ---- a page list with no page of the document ----------------------------------------------

struct every_agent_case {
    const char* name;
    const char* program;
    const char* destination;  // a file, or for the page-set agents a folder
    bool folder;
    friend void PrintTo(const every_agent_case& c, std::ostream* os) { *os << c.name; }
};

const every_agent_case kEveryAgent[] = {
    {"VNLAGENT", VNLAGENT_PATH, "book.xls", false}, {"QLNAGENT", QLNAGENT_PATH, "doc.xml", false},
    {"FNKAGENT", FNKAGENT_PATH, "doc.txt", false},  {"DVKAGENT", DVKAGENT_PATH, "doc.rtf", false},
    {"AMBAGENT", AMBAGENT_PATH, "pictures", true},  {"SLKAGENT", SLKAGENT_PATH, "pages", true},
};

struct range_case {
    const char* name;
    const char* pages;
    friend void PrintTo(const range_case& c, std::ostream* os) { *os << c.name; }
};

const range_case kRangesBeyond[] = {
    {"one_page", "99"},
    {"a_range", "3-10"},
    {"several_items", "5,7-9,3"},
};

class PagesBeyondTheDocument : public Replacing,
                               public testing::WithParamInterface<std::tuple<every_agent_case, range_case>> {};

// Refused before anything is written: the older file stays, and a missing
// destination folder is not made.
TEST_P(PagesBeyondTheDocument, AreRefusedAndNothingIsWritten)
{
    const auto& [agent, range] = GetParam();
    const fs::path destination = work_ / agent.destination;
    if (!agent.folder)
        pdf_fixture::write_file(destination, kOldBytes);
    const auto r = run_program(agent.program,
                               {"--src=" + (folder_ / "two.pdf").string(), "--dest=" + destination.string(),
                                std::string("--pages=") + range.pages},
                               options_);
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_EQ(r.out, kNoPageInDocument);
    if (agent.folder) {
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_TRUE(names_in(work_).empty()) << listing(names_in(work_));
    } else {
        EXPECT_EQ(read_file(destination), kOldBytes);
        EXPECT_EQ(names_in(work_), std::vector<std::string>{agent.destination}) << listing(names_in(work_));
    }
}

INSTANTIATE_TEST_SUITE_P(AllAgents, PagesBeyondTheDocument,
                         testing::Combine(testing::ValuesIn(kEveryAgent), testing::ValuesIn(kRangesBeyond)),
                         agent_tests::pair_name());

// A list that holds one page of the document still converts it.
TEST_F(Replacing, AListWithOnePageOfTheDocumentConverts)
{
    for (const agent_case& agent : kSingleFileAgents) {
        const fs::path destination = work_ / agent.destination;
        const auto r = convert(agent, destination, {"--pages=99,2"});
        EXPECT_EQ(r.status, 0) << agent.name << r.out << r.err;
        EXPECT_FALSE(read_file(destination).empty()) << agent.name;
    }
}

// ---- signals -----------------------------------------------------------------------------------

struct signal_case {
    const char* name;
    int number;
    friend void PrintTo(const signal_case& c, std::ostream* os) { *os << c.name; }
};

const signal_case kSignals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

// The single-file agents with the page pictures of the word processor
// (its own temporary file) left on.
const agent_case kInterruptedAgents[] = {
    {"VNLAGENT", VNLAGENT_PATH, "book.xls"},
    {"QLNAGENT", QLNAGENT_PATH, "doc.xml"},
    {"FNKAGENT", FNKAGENT_PATH, "doc.txt"},
    {"DVKAGENT", DVKAGENT_PATH, "doc.rtf"},
};

// Runs of an agent over a long document, ended by a signal.
class Signalled : public Replacing {
protected:
    static void SetUpTestSuite()
    {
        Replacing::SetUpTestSuite();
        using namespace pdf_fixture;
        document long_document;
        for (int p = 1; p <= kLongDocumentPages; ++p) {
            page& pg = long_document.add_page(612, 792);
            for (int l = 0; l < kLinesPerPage; ++l)
                pg.text(40, 750 - l * 16,
                        "Page " + std::to_string(p) + " line " + std::to_string(l + 1) + ": words, 12.50 and more",
                        {.size = 10});
            pg.rect({40, 40, 200, 60}, {.fill = rgb{0.8, 0.8, 0.9}});
        }
        long_document.save(folder_ / "long.pdf");
    }

    // Starts the agent with its streams in files beside the test's folder.
    pid_t start(const agent_case& agent, const fs::path& destination) const
    {
        return test_support::start_program(agent.program,
                                           {"--src=" + (folder_ / "long.pdf").string(),
                                            "--dest=" + destination.string()},
                                           options_.variables, home_ / "out.txt", home_ / "err.txt");
    }

    // True once a file whose name starts with `prefix` (or holds it, with
    // `anywhere`) is in the folder.
    static bool file_in(const fs::path& folder, const std::string& prefix, bool anywhere = false)
    {
        for (const std::string& name : names_in(folder))
            if (anywhere ? name.find(prefix) != std::string::npos : name.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // How a signalled run ended: whether it got under way before the
    // deadline, and its wait status.
    struct ending {
        bool started = false;
        int status = 0;
    };

    // Waits until `under_way` holds (a run that never gets there is killed
    // at the deadline), then sends the signal and waits for the agent.
    static ending signal_once_under_way(pid_t pid, const std::function<bool()>& under_way, int number)
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
        ending end;
        bool ended = false;
        while (!end.started && !ended && std::chrono::steady_clock::now() < deadline) {
            end.started = under_way();
            if (!end.started) {
                ended = ::waitpid(pid, &end.status, WNOHANG) == pid;
                std::this_thread::sleep_for(kPollPause);
            }
        }
        if (!ended) {
            ::kill(pid, end.started ? number : SIGKILL);
            EXPECT_EQ(::waitpid(pid, &end.status, 0), pid);
        }
        return end;
    }
};

class Interrupted : public Signalled,
                    public testing::WithParamInterface<std::tuple<agent_case, signal_case>> {};

TEST_P(Interrupted, LeavesTheOlderDestinationAndNoTemporaryFile)
{
    const auto& [agent, sig] = GetParam();
    const fs::path destination = work_ / agent.destination;
    pdf_fixture::write_file(destination, kOldBytes);

    const pid_t pid = start(agent, destination);
    ASSERT_GT(pid, 0);
    // The run is under way once it writes its temporary file.
    const auto [started, status] = signal_once_under_way(
        pid, [&] { return file_in(work_, std::string(agent.destination) + ".part~"); }, sig.number);
    ASSERT_TRUE(started) << "the agent wrote no temporary file";

    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal it should catch";
    EXPECT_EQ(WEXITSTATUS(status), kSignalStatusBase + sig.number)
        << read_file(home_ / "out.txt") << read_file(home_ / "err.txt");
    EXPECT_EQ(read_file(destination), kOldBytes);
    EXPECT_EQ(names_in(work_), std::vector<std::string>{agent.destination}) << listing(names_in(work_));
}

// The page-set agents, each into a folder that holds the set of an
// earlier run of its own; their temporary files are "<name>.stage~<n>".
struct page_set_case {
    const char* name;
    const char* program;
    // The pictures of pages past the earlier set's are new names, which
    // AMBAGENT puts in place as their pages are done.
    bool keeps_new_pictures;
    friend void PrintTo(const page_set_case& c, std::ostream* os) { *os << c.name; }
};

const page_set_case kPageSetAgents[] = {
    {"AMBAGENT", AMBAGENT_PATH, true},
    {"SLKAGENT", SLKAGENT_PATH, false},
};

std::map<std::string, std::string> folder_contents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : names_in(folder))
        contents[name] = read_file(folder / name);
    return contents;
}

class InterruptedPageSet : public Signalled,
                           public testing::WithParamInterface<std::tuple<page_set_case, signal_case>> {};

TEST_P(InterruptedPageSet, LeavesTheEarlierSetAndNoTemporaryFile)
{
    const auto& [agent, sig] = GetParam();
    const fs::path folder = work_ / "set";
    const agent_case as_single{agent.name, agent.program, "set"};
    const auto earlier = convert(as_single, folder);
    ASSERT_EQ(earlier.status, 0) << earlier.out << earlier.err;
    const auto before = folder_contents(folder);

    const pid_t pid = start(as_single, folder);
    ASSERT_GT(pid, 0);
    // The run is under way once it stages its first file.
    const auto [started, status] =
        signal_once_under_way(pid, [&folder] { return file_in(folder, ".stage~", true); }, sig.number);
    ASSERT_TRUE(started) << "the agent staged no file";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal it should catch";
    EXPECT_EQ(WEXITSTATUS(status), kSignalStatusBase + sig.number)
        << read_file(home_ / "out.txt") << read_file(home_ / "err.txt");

    auto after = folder_contents(folder);
    for (const auto& [name, bytes] : after)
        EXPECT_EQ(name.find(".stage~"), std::string::npos) << "temporary file left: " << name;
    if (agent.keeps_new_pictures)
        std::erase_if(after, [&before](const auto& entry) { return before.count(entry.first) == 0; });
    EXPECT_TRUE(after == before) << "the earlier set changed:" << listing(names_in(folder));
}

INSTANTIATE_TEST_SUITE_P(PageSetAgents, InterruptedPageSet,
                         testing::Combine(testing::ValuesIn(kPageSetAgents), testing::ValuesIn(kSignals)),
                         agent_tests::pair_name());

INSTANTIATE_TEST_SUITE_P(SingleFileAgents, Interrupted,
                         testing::Combine(testing::ValuesIn(kInterruptedAgents), testing::ValuesIn(kSignals)),
                         agent_tests::pair_name());

}  // namespace
