// Someone who may write into the destination's folder (a shared folder,
// Downloads) swaps a link to a file of theirs in at the name of a file the
// agent is writing under a temporary name. Whatever the agent, the linked
// file keeps its bytes, the run ends in an error that names the file, and
// the destination an earlier run left is byte for byte as it was.
//
// The swap is made while the agent is held (SIGSTOP) with the temporary's
// name in the folder, so it lands while the file is being written or
// waits to be put in place, never after.
#include "folder_files.h"
#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using agent_tests::listing;
using agent_tests::names_in;
using agent_tests::read_file;

namespace {

constexpr int kFailureStatus = 255;
// Pages of the document the runs convert: enough that a temporary stays in
// the folder long after it appears.
constexpr int kPages = 300;
constexpr int kLinesPerPage = 30;
// The page-set agents draw pictures: fewer pages keep them short.
constexpr char kPictureRange[] = "--pages=1-12";
// A run that shows no temporary is tried again this often before the case
// fails (a run that ended before the test looked).
constexpr int kTries = 3;
// A bound for a hung agent, not a measure of speed.
constexpr auto kDeadline = std::chrono::minutes(2);
constexpr auto kPollPause = std::chrono::milliseconds(1);

const char kOldBytes[] = "bytes of an earlier run";
const char kVictimBytes[] = "a file of the neighbour's that the run must never write";
const char kReplacedMeanwhile[] = "the file written was replaced by another one during the conversion";

struct swap_agent {
    const char* name;
    const char* program;
    const char* destination;  // a file, or a folder for the page sets
    bool folder;
    std::vector<std::string> options = {};
    friend void PrintTo(const swap_agent& a, std::ostream* os) { *os << a.name; }
};

const swap_agent kAgents[] = {
    {"VNLAGENT", VNLAGENT_PATH, "book.xls", false},
    {"QLNAGENT", QLNAGENT_PATH, "doc.xml", false},
    {"FNKAGENT", FNKAGENT_PATH, "doc.txt", false},
    {"DVKAGENT", DVKAGENT_PATH, "doc.rtf", false, {"--no_graph"}},
    {"AMBAGENT", AMBAGENT_PATH, "pictures", true, {"--format=1", kPictureRange}},
    {"SLKAGENT", SLKAGENT_PATH, "pages", true, {kPictureRange}},
    {"SLKAGENT_single", SLKAGENT_PATH, "pages", true, {"--single", kPictureRange}},
};

// What a folder holds, name by name: its bytes, or "-> target" for a link.
std::map<std::string, std::string> contents_of(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : names_in(folder)) {
        const fs::path path = folder / name;
        contents[name] = fs::is_symlink(path) ? "-> " + fs::read_symlink(path).string() : read_file(path);
    }
    return contents;
}

class SwappedName : public testing::TestWithParam<swap_agent> {
protected:
    static void SetUpTestSuite()
    {
        root_ = fs::temp_directory_path() / ("swapped_names_" + std::to_string(::getpid()));
        fs::create_directories(root_);
        pdf_fixture::document doc;
        for (int p = 1; p <= kPages; ++p) {
            pdf_fixture::page& pg = doc.add_page(612, 792);
            for (int l = 0; l < kLinesPerPage; ++l)
                pg.text(40, 750 - l * 20, "Page " + std::to_string(p) + " line " + std::to_string(l + 1) + ": 12.50",
                        {.size = 10});
        }
        doc.save(root_ / "long.pdf");
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = c == '/' ? '_' : c;
        work_ = root_ / name;
        fs::remove_all(work_);
        fs::create_directories(work_ / "out");
        fs::create_directories(work_ / "home");
        victim_ = work_ / "victim.txt";
        pdf_fixture::write_file(victim_, kVictimBytes);
    }

    std::vector<std::string> arguments(const swap_agent& agent) const
    {
        std::vector<std::string> args = {"--src=" + (root_ / "long.pdf").string(),
                                         "--dest=" + (work_ / "out" / agent.destination).string()};
        args.insert(args.end(), agent.options.begin(), agent.options.end());
        return args;
    }

    test_support::run_options options() const
    {
        return {.variables = {{"HOME", (work_ / "home").string()},
                              {"XDG_CONFIG_HOME", (work_ / "home" / "config").string()}}};
    }

    // Starts the agent with its streams in files of the case's own.
    pid_t start(const swap_agent& agent) const
    {
        return test_support::start_program(agent.program, arguments(agent), options().variables,
                                           work_ / "home" / "out.txt", work_ / "home" / "err.txt");
    }

    // The first temporary of the run in `folder`, if there is one now.
    static std::optional<fs::path> temporary_in(const fs::path& folder, const std::string& marker)
    {
        for (const std::string& name : names_in(folder))
            if (name.find(marker) != std::string::npos && name.find(".old") == std::string::npos)
                return folder / name;
        return std::nullopt;
    }

    // Runs the agent and swaps a link to the victim in at the first
    // temporary it shows. True when the swap was made; status receives how
    // the agent ended.
    bool run_with_a_swap(const swap_agent& agent, int& status) const
    {
        const pid_t pid = start(agent);
        if (pid < 0)
            return false;
        const fs::path folder = agent.folder ? work_ / "out" / agent.destination : work_ / "out";
        const std::string marker = agent.folder ? ".stage~" : std::string(agent.destination) + ".part~";
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        bool swapped = false;
        while (!swapped && std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return false;  // ended before the test saw a temporary
            if (temporary_in(folder, marker)) {
                // Held, so the name cannot go between the look and the swap.
                ::kill(pid, SIGSTOP);
                if (const std::optional<fs::path> temporary = temporary_in(folder, marker)) {
                    const fs::path planted = work_ / "planted";
                    fs::create_symlink(victim_, planted);
                    fs::rename(planted, *temporary);
                    swapped = true;
                }
                ::kill(pid, SIGCONT);
            }
            if (!swapped)
                std::this_thread::sleep_for(kPollPause);
        }
        if (!swapped)
            ::kill(pid, SIGKILL);
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return swapped;
    }

    static inline fs::path root_;
    fs::path work_;
    fs::path victim_;
};

TEST_P(SwappedName, NeverChangesTheLinkedFileAndLeavesTheEarlierDestination)
{
    const swap_agent& agent = GetParam();
    const fs::path destination = work_ / "out" / agent.destination;
    if (agent.folder) {
        const auto earlier = test_support::run_program(agent.program, arguments(agent), options());
        ASSERT_EQ(earlier.status, 0) << earlier.out << earlier.err;
    } else {
        pdf_fixture::write_file(destination, kOldBytes);
    }
    const fs::path looked_at = agent.folder ? destination : work_ / "out";
    const auto before = contents_of(looked_at);

    int status = 0;
    bool swapped = false;
    for (int attempt = 0; attempt < kTries && !swapped; ++attempt)
        swapped = run_with_a_swap(agent, status);
    ASSERT_TRUE(swapped) << "the agent showed no temporary file in " << kTries << " runs";

    EXPECT_EQ(read_file(victim_), kVictimBytes);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    const std::string out = read_file(work_ / "home" / "out.txt");
    EXPECT_EQ(WEXITSTATUS(status), kFailureStatus) << out << read_file(work_ / "home" / "err.txt");
    EXPECT_NE(out.find(kReplacedMeanwhile), std::string::npos) << out;
    const auto after = contents_of(looked_at);
    EXPECT_TRUE(after == before) << "before:" << listing(names_in(looked_at)) << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(EveryAgent, SwappedName, testing::ValuesIn(kAgents), agent_tests::case_name());

}  // namespace
