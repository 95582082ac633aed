// Every agent stopped by signals on the heaviest page of the tests, a ruled
// grid of 300 x 300 cells with a digit in each, which takes the agents
// seconds to draw and lay out (and the text product's library minutes), and
// on a page where the PDF library is stuck for good:
// the first signal ends the run inside the page, with the signal's status,
// before the page reaches its writer (no page file or picture is staged,
// no text is written); a second signal ends it at once, with the signal's
// status too. Either way no temporary file is left and the destination is
// as it was.
#include "folder_files.h"
#include "grid_page.h"
#include "pdf_fixture.h"
#include "run_program.h"
#include "stuck_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using agent_tests::listing;
using agent_tests::names_in;
using agent_tests::read_file;

namespace {

constexpr int kSignalStatusBase = 128;
// Bounds for an agent that hangs, not measures of speed.
constexpr auto kStartDeadline = std::chrono::minutes(2);
constexpr auto kEndDeadline = std::chrono::minutes(5);
constexpr auto kPollPause = std::chrono::milliseconds(2);
const char kOldBytes[] = "bytes of an earlier run";
const char kEarlierFile[] = "earlier.txt";  // in a page-set agent's folder
// The document on which the PDF library is stuck inside the page's drawing.
const char kStuckSource[] = "fields.pdf";
// Long enough for a run that is under way to be inside the drawing (a
// signal that comes sooner is met by a stop check, with the same outcome).
constexpr auto kIntoTheDrawing = std::chrono::milliseconds(300);

// How the run shows it is under way.
enum class under_way {
    temporary,      // its temporary file is in the destination's folder
    document_open,  // it holds the source document open
};

// What in the destination's folder shows that the page reached its
// writer: one of the events on a name that holds `name`.
struct written_mark {
    std::uint32_t events;
    const char* name;
};

struct grid_agent {
    const char* name;
    const char* program;
    std::vector<std::string> options;
    const char* destination;  // in the work folder: a file, or a page-set folder
    bool folder;
    under_way start;
    // None: the writer keeps the page in memory until the document ends.
    std::vector<written_mark> written;
    friend void PrintTo(const grid_agent& a, std::ostream* os) { *os << a.name; }
};

constexpr std::uint32_t kMadeOrWritten = IN_CREATE | IN_MODIFY | IN_MOVED_TO;

const grid_agent kGridAgents[] = {
    {"VNLAGENT", VNLAGENT_PATH, {}, "book.xls", false, under_way::temporary, {}},
    {"QLNAGENT", QLNAGENT_PATH, {}, "doc.xml", false, under_way::temporary, {}},
    {"DVKAGENT_flowing", DVKAGENT_PATH, {}, "doc.doc", false, under_way::temporary, {}},
    {"DVKAGENT_frames", DVKAGENT_PATH, {"--mode=1"}, "doc.doc", false, under_way::temporary, {}},
    {"DVKAGENT_tables", DVKAGENT_PATH, {"--tab"}, "doc.doc", false, under_way::temporary, {}},
    // The library writes the page's text to the temporary file as the page
    // ends, and nothing before.
    {"FNKAGENT", FNKAGENT_PATH, {}, "doc.txt", false, under_way::temporary, {{IN_MODIFY, ".part~"}}},
    // The page file and picture are staged once the page is done.
    {"SLKAGENT", SLKAGENT_PATH, {}, "pages", true, under_way::temporary, {{kMadeOrWritten, "page_001."}}},
    // The picture is staged once the page is drawn.
    {"AMBAGENT", AMBAGENT_PATH, {}, "pictures", true, under_way::document_open, {{kMadeOrWritten, "page0001."}}},
};

// What happened in a folder while the agent ran: the names created, moved
// in or written, with their events (inotify), read once the agent ended.
class folder_watch {
public:
    explicit folder_watch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd_, 0) << std::strerror(errno);
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0)
            << std::strerror(errno);
    }
    ~folder_watch() { ::close(fd_); }
    folder_watch(const folder_watch&) = delete;
    folder_watch& operator=(const folder_watch&) = delete;

    struct change {
        std::uint32_t events;
        std::string name;
    };

    std::vector<change> changes()
    {
        std::vector<change> seen;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t length; (length = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0)
                    seen.push_back({event->mask, event->name});
                at += sizeof(inotify_event) + event->len;
            }
        }
        return seen;
    }

private:
    int fd_;
};

class GridSignals : public testing::TestWithParam<grid_agent> {
protected:
    static void SetUpTestSuite()
    {
        suite_ = fs::temp_directory_path() / ("grid_signals_" + std::to_string(::getpid()));
        fs::create_directories(suite_);
        test_support::ruled_grid_document().save(suite_ / "grid.pdf");
        pdf_fixture::write_file(suite_ / kStuckSource, test_support::stuck_page_bytes());
    }
    static void TearDownTestSuite() { fs::remove_all(suite_); }

    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        work_ = suite_ / name / "work";
        home_ = suite_ / name / "home";
        fs::remove_all(suite_ / name);
        fs::create_directories(work_);
        fs::create_directories(home_);
        // The destination as an earlier run left it (none where the run
        // makes its folder).
        if (into_new_folder_)
            return;
        if (GetParam().folder) {
            fs::create_directories(destination());
            pdf_fixture::write_file(destination() / kEarlierFile, kOldBytes);
        } else {
            pdf_fixture::write_file(destination(), kOldBytes);
        }
    }

    fs::path destination() const
    {
        return into_new_folder_ ? work_ / "new" / "levels" / GetParam().destination : work_ / GetParam().destination;
    }
    fs::path source() const { return suite_ / source_; }
    // Where the temporary files and the page's output go.
    fs::path written_folder() const { return GetParam().folder ? destination() : work_; }

    pid_t start() const
    {
        std::vector<std::string> args = {"--src=" + source().string(), "--dest=" + destination().string()};
        args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
        // A home of the case's own; both streams in one file.
        return test_support::start_program(
            GetParam().program, args,
            {{"HOME", home_.string()}, {"XDG_CONFIG_HOME", (home_ / "config").string()}}, home_ / "out.txt",
            home_ / "out.txt");
    }

    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        for (const std::string& name : names_in(written_folder()))
            if (name.find(".part~") != std::string::npos || name.find(".stage~") != std::string::npos)
                found.push_back(name);
        return found;
    }

    bool holds_document_open(pid_t pid) const
    {
        std::error_code ignored;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
            std::error_code unreadable;
            if (fs::read_symlink(fd.path(), unreadable) == source())
                return true;
        }
        return false;
    }

    // Waits until the run is under way; false when the agent ended first or
    // never got there (then it is killed).
    bool wait_under_way(pid_t pid) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            const bool there = GetParam().start == under_way::temporary ? !temporaries().empty()
                                                                         : holds_document_open(pid);
            if (there)
                return true;
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return false;
            std::this_thread::sleep_for(kPollPause);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return false;
    }

    // Waits until the agent has taken the signal (it is no longer pending
    // in /proc/PID/status), so that a signal sent next comes after it.
    static void wait_taken(pid_t pid, int number)
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
        const std::uint64_t bit = std::uint64_t{1} << (number - 1);
        while (std::chrono::steady_clock::now() < deadline) {
            std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
            bool pending = false;
            for (std::string line; std::getline(status, line);)
                if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:"))
                    pending = pending || (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
            if (!pending)
                return;
            std::this_thread::sleep_for(kPollPause);
        }
    }

    // The wait status of the agent; one that hangs is killed.
    static int wait_end(pid_t pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + kEndDeadline;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "the agent did not end";
                break;
            }
            std::this_thread::sleep_for(kPollPause);
        }
        return status;
    }

    // Signals the run once it is under way and checks how it ended:
    // signals[0]'s status, nothing of the page written, the destination as
    // it was, no temporary file.
    void stop_with(const std::vector<int>& signals)
    {
        folder_watch watch(into_new_folder_ ? work_ : written_folder());
        const pid_t pid = start();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(wait_under_way(pid)) << read_file(home_ / "out.txt");
        std::this_thread::sleep_for(pause_under_way_);
        for (const int number : signals) {
            ::kill(pid, number);
            wait_taken(pid, number);
        }
        const int status = wait_end(pid);

        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal it should catch";
        EXPECT_EQ(WEXITSTATUS(status), kSignalStatusBase + signals.front()) << read_file(home_ / "out.txt");
        const auto changes = watch.changes();
        for (const written_mark& mark : GetParam().written)
            for (const auto& change : changes)
                EXPECT_FALSE((change.events & mark.events) != 0 && change.name.find(mark.name) != std::string::npos)
                    << "the page reached its writer: " << change.name;
        EXPECT_EQ(temporaries(), std::vector<std::string>{}) << listing(names_in(written_folder()));
        if (into_new_folder_) {
            // The folders made for the run are gone with it.
            EXPECT_EQ(names_in(work_), std::vector<std::string>{}) << listing(names_in(work_ / "new"));
        } else if (GetParam().folder) {
            EXPECT_EQ(names_in(destination()), std::vector<std::string>{kEarlierFile});
            EXPECT_EQ(read_file(destination() / kEarlierFile), kOldBytes);
        } else {
            EXPECT_EQ(names_in(work_), std::vector<std::string>{GetParam().destination});
            EXPECT_EQ(read_file(destination()), kOldBytes);
        }
    }

    static inline fs::path suite_;
    fs::path work_;
    fs::path home_;
    // The page-set agents' folder and a level above it are made by the run.
    bool into_new_folder_ = false;
    const char* source_ = "grid.pdf";
    // From the moment the run is under way to the first signal.
    std::chrono::milliseconds pause_under_way_{0};
};

TEST_P(GridSignals, TheFirstSignalEndsTheRunInsideThePage)
{
    stop_with({SIGTERM});
}

// The second signal is sent once the first is no longer pending; it is
// the same one, as two signals whose handlers run one inside the other
// may record the later first (the handlers' own order is the child
// processes' test of the toolkit's).
TEST_P(GridSignals, ASecondSignalEndsItAtOnce)
{
    stop_with({SIGINT, SIGINT});
}

INSTANTIATE_TEST_SUITE_P(Agents, GridSignals, testing::ValuesIn(kGridAgents), agent_tests::case_name());

// The page-set agents into a folder two levels of which they make: a run
// ended by one signal or by two takes the levels back.
class GridSignalsIntoNewFolders : public GridSignals {
protected:
    void SetUp() override
    {
        into_new_folder_ = true;
        GridSignals::SetUp();
    }
};

TEST_P(GridSignalsIntoNewFolders, OneSignalLeavesNoFolder)
{
    stop_with({SIGTERM});
}

TEST_P(GridSignalsIntoNewFolders, TwoSignalsLeaveNoFolder)
{
    stop_with({SIGINT, SIGINT});
}

std::vector<grid_agent> page_set_agents()
{
    std::vector<grid_agent> found;
    for (const grid_agent& agent : kGridAgents)
        if (agent.folder)
            found.push_back(agent);
    return found;
}

INSTANTIATE_TEST_SUITE_P(PageSetAgents, GridSignalsIntoNewFolders, testing::ValuesIn(page_set_agents()),
                         agent_tests::case_name());

// The PDF library stuck inside one call where no stop check comes (the
// drawing of a page whose form's fields name each other): one signal ends
// every agent after the grace that follows it, as a second signal would:
// the signal's status, no temporary file, the destination as it was, the
// folders made for the run gone.
class StuckLibrarySignals : public GridSignals {
protected:
    void SetUp() override
    {
        source_ = kStuckSource;
        pause_under_way_ = kIntoTheDrawing;
        GridSignals::SetUp();
    }
};

TEST_P(StuckLibrarySignals, OneSignalEndsTheRun)
{
    stop_with({SIGTERM});
}

INSTANTIATE_TEST_SUITE_P(Agents, StuckLibrarySignals, testing::ValuesIn(kGridAgents), agent_tests::case_name());

class StuckLibrarySignalsIntoNewFolders : public StuckLibrarySignals {
protected:
    void SetUp() override
    {
        into_new_folder_ = true;
        StuckLibrarySignals::SetUp();
    }
};

TEST_P(StuckLibrarySignalsIntoNewFolders, OneSignalLeavesNoFolder)
{
    stop_with({SIGTERM});
}

INSTANTIATE_TEST_SUITE_P(PageSetAgents, StuckLibrarySignalsIntoNewFolders, testing::ValuesIn(page_set_agents()),
                         agent_tests::case_name());

}  // namespace
