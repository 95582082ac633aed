// The agents' stop signals and the registry of temporary files the second
// signal removes: registering, forgetting and reusing slots, the removal
// walk; and, in forked children that install the agents' handlers, the
// first signal only recorded, a second one ending the process at once with
// the first one's status and the registered files gone, a section in
// which even the first signal ends it so, a hold that keeps the signals
// waiting while a temporary file is made and registered, the grace
// after the first signal that ends a run meeting no stop check, and the
// commit of an agent's result, after which the status tells that the
// result is in place.
#include "tk_agent.h"

#include "fake_reporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSlots = tk_temporary_registry::kSlotsPerBlock;
constexpr int kSignalStatusBase = 128;
// Exit statuses of a child that went on where it should have ended.
constexpr int kRanOn = 3;
constexpr int kFirstSignalEndedNothing = 4;
// The exit status of a child that wound down by itself after a stop.
constexpr int kWoundDown = 5;
// How long the children below play a run that meets no stop check, or
// one that meets checks as it winds down: well past the grace, so that
// only the grace can end the one and only the checks keep the other.
constexpr auto kPastTheGrace = std::chrono::seconds(tk_agent_stop_grace_seconds) * 3 / 2;
constexpr auto kBetweenChecks = std::chrono::milliseconds(10);
constexpr auto kStuckFor = kPastTheGrace * 8;

// A folder of the test's own, removed afterwards.
class TemporaryFiles : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() /
                  ("stop_signals_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Creates the file and returns its path.
    std::string make_file(const std::string& name) const
    {
        const fs::path path = folder_ / name;
        std::ofstream(path) << name;
        return path.string();
    }

    static bool exists(const std::string& path) { return fs::exists(path); }

    fs::path folder_;
};

// ---- the registry ----------------------------------------------------------------------------

using TemporaryRegistry = TemporaryFiles;

TEST_F(TemporaryRegistry, TheWalkRemovesTheFilesStillRegistered)
{
    tk_temporary_registry registry;
    const std::string kept = make_file("renamed-into-place");
    const std::string a = make_file("a.part~x");
    const std::string b = make_file("b.stage~0");
    const std::string unregistered = make_file("someone-elses");
    for (const std::string& path : {kept, a, b})
        ASSERT_TRUE(registry.add(path));
    registry.forget(kept);
    EXPECT_EQ(registry.paths(), (std::vector<std::string>{a, b}));

    registry.remove_all();
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(exists(unregistered));
    // A name whose file is gone already is passed over.
    registry.remove_all();
}

TEST_F(TemporaryRegistry, ForgettingANameNotRegisteredChangesNothing)
{
    tk_temporary_registry registry;
    const std::string a = make_file("a");
    ASSERT_TRUE(registry.add(a));
    registry.forget((folder_ / "b").string());
    registry.forget(a + "x");
    EXPECT_EQ(registry.paths(), std::vector<std::string>{a});
}

// A full block gets another one; a forgotten slot is taken by the next
// name before any new block is made.
TEST_F(TemporaryRegistry, AForgottenSlotIsReusedBeforeABlockIsAdded)
{
    tk_temporary_registry registry;
    EXPECT_EQ(registry.slot_count(), kSlots);
    std::vector<std::string> names;
    for (std::size_t i = 0; i <= kSlots; ++i) {
        names.push_back((folder_ / ("t" + std::to_string(i))).string());
        ASSERT_TRUE(registry.add(names.back()));
    }
    EXPECT_EQ(registry.slot_count(), 2 * kSlots);

    registry.forget(names[3]);
    const std::string again = (folder_ / "again").string();
    ASSERT_TRUE(registry.add(again));
    EXPECT_EQ(registry.slot_count(), 2 * kSlots);
    std::vector<std::string> expected = names;
    expected[3] = again;
    EXPECT_EQ(registry.paths(), expected);
}

// Every file of many blocks is reached by the walk, none forgotten twice.
TEST_F(TemporaryRegistry, TheWalkReachesEveryBlock)
{
    tk_temporary_registry registry;
    constexpr std::size_t kFiles = 3 * kSlots + 5;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < kFiles; ++i) {
        paths.push_back(make_file("page_" + std::to_string(i) + ".stage~0"));
        ASSERT_TRUE(registry.add(paths.back()));
    }
    for (std::size_t i = 0; i < kFiles; i += 2)
        registry.forget(paths[i]);
    registry.remove_all();
    for (std::size_t i = 0; i < kFiles; ++i)
        EXPECT_EQ(exists(paths[i]), i % 2 == 0) << paths[i];
}

// The folders made for a run go when they are empty, the inner ones
// first whatever the order they were registered in; a folder that holds
// something stays, with the folders above it.
TEST_F(TemporaryRegistry, TheFolderWalkRemovesTheEmptyFolders)
{
    tk_temporary_registry registry;
    const fs::path top = folder_ / "made";
    fs::create_directories(top / "two" / "three");
    fs::create_directories(top / "kept");
    make_file("made/kept/picture");
    for (const fs::path& level : {top, top / "two", top / "two" / "three", top / "kept"})
        ASSERT_TRUE(registry.add(level.string()));
    registry.remove_empty_folders();
    EXPECT_FALSE(exists((top / "two").string()));
    EXPECT_TRUE(exists((top / "kept" / "picture").string()));
}

// ---- the handlers, in forked children --------------------------------------------------------

// Runs `child` in a forked process, which ends with _exit(kRanOn) if it
// returns; the wait status.
int status_of_child(const std::function<void()>& child)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(kRanOn);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
}

struct signal_pair {
    const char* name;
    int first;
    int second;
    friend void PrintTo(const signal_pair& p, std::ostream* os) { *os << p.name; }
};

const signal_pair kSignalPairs[] = {
    {"SIGINT then SIGTERM", SIGINT, SIGTERM},
    {"SIGTERM then SIGTERM", SIGTERM, SIGTERM},
    {"SIGHUP then SIGINT", SIGHUP, SIGINT},
};

using StopSignals = TemporaryFiles;

// The first signal is recorded and the process goes on (here the child
// plays a run that has not wound down yet); the second one ends it with the
// first one's status, the registered temporaries removed, a forgotten one
// (renamed into place) kept.
TEST_F(StopSignals, ASecondSignalEndsAtOnceWithTheFirstOnesStatus)
{
    for (const signal_pair& pair : kSignalPairs) {
        SCOPED_TRACE(pair.name);
        const std::string part = make_file("doc.xml.part~AbC123");
        const std::string stage = make_file("page_001.html.stage~0");
        const std::string placed = make_file("page0001.bmp.stage~0");
        const fs::path made = folder_ / "made" / "levels";
        fs::create_directories(made);
        const int status = status_of_child([&] {
            tk_catch_stop_signals();
            tk_temporary_registry& registry = tk_agent_temporaries();
            for (const std::string& path : {part, stage, placed})
                registry.add(path);
            registry.forget(placed);
            tk_agent_created_folders().add(made.parent_path().string());
            tk_agent_created_folders().add(made.string());
            std::raise(pair.first);
            if (tk_agent_stop_signal() != pair.first || !fs::exists(part))
                ::_exit(kFirstSignalEndedNothing);
            std::raise(pair.second);
        });
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), kSignalStatusBase + pair.first);
        EXPECT_FALSE(exists(part));
        EXPECT_FALSE(exists(stage));
        EXPECT_TRUE(exists(placed));
        EXPECT_FALSE(exists(made.parent_path().string()));
    }
}

// Inside a section of library work that no stop reaches, the first signal
// ends the process as a second one would; a signal recorded before the
// section began ends it as the section begins. Outside, and once the
// section is left, the first signal is only recorded.
TEST_F(StopSignals, InsideAnAtOnceSectionTheFirstSignalEndsAtOnce)
{
    const std::string part = make_file("inside.part~AbC123");
    int status = status_of_child([&] {
        tk_catch_stop_signals();
        tk_agent_temporaries().add(part);
        const tk_signal_ends_at_once section;
        std::raise(SIGTERM);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kSignalStatusBase + SIGTERM);
    EXPECT_FALSE(exists(part));

    const std::string before = make_file("before.part~AbC123");
    status = status_of_child([&] {
        tk_catch_stop_signals();
        tk_agent_temporaries().add(before);
        {
            const tk_signal_ends_at_once left;
        }
        std::raise(SIGHUP);
        if (tk_agent_stop_signal() != SIGHUP || !fs::exists(before))
            ::_exit(kFirstSignalEndedNothing);
        const tk_signal_ends_at_once section;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kSignalStatusBase + SIGHUP);
    EXPECT_FALSE(exists(before));
}

// While the stop signals are held (a temporary file being made and
// registered), a signal waits: it is recorded, or ends the process as a
// second one, only once the hold ends.
TEST_F(StopSignals, AHeldSignalWaitsForTheHoldToEnd)
{
    const std::string part = make_file("held.part~AbC123");
    const int status = status_of_child([&] {
        tk_catch_stop_signals();
        {
            const tk_stop_signals_held held;
            std::raise(SIGINT);
            if (tk_agent_stop_signal() != 0)
                ::_exit(kFirstSignalEndedNothing);
        }
        if (tk_agent_stop_signal() != SIGINT)
            ::_exit(kFirstSignalEndedNothing);
        const tk_stop_signals_held held;
        tk_agent_temporaries().add(part);
        std::raise(SIGTERM);
        if (!fs::exists(part))
            ::_exit(kFirstSignalEndedNothing);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kSignalStatusBase + SIGINT);
    EXPECT_FALSE(exists(part));
}

// The commit of an agent's result holds the signals as a hold does. A
// stop that came before it is seen by it (nothing is put in place: the
// stop's status); one that comes while it runs is recorded as it ends, and
// the agent ends with 0 when the commit put the result in place, with the
// signal's status when it did not. A second signal once the result is in
// place ends the agent at once with 0, its temporaries removed.
struct commit_case {
    const char* name;
    bool stop_before;    // SIGTERM before the commit begins, else while it runs
    bool placed;         // the commit puts the result in place
    bool second_signal;  // SIGINT once the commit has ended
    int status;
    friend void PrintTo(const commit_case& c, std::ostream* os) { *os << c.name; }
};

const commit_case kCommitCases[] = {
    {"stop before the commit", true, false, false, kSignalStatusBase + SIGTERM},
    {"stop while a commit places the result", false, true, false, 0},
    {"stop while a commit fails", false, false, false, kSignalStatusBase + SIGTERM},
    {"second signal once the result is in place", false, true, true, 0},
};

TEST_F(StopSignals, TheStatusAfterACommitTellsWhetherTheResultIsInPlace)
{
    for (const commit_case& c : kCommitCases) {
        SCOPED_TRACE(c.name);
        const std::string part = make_file("commit.part~AbC123");
        const int status = status_of_child([&] {
            test_support::fake_reporter reporter;
            ::_exit(tk_run_agent(reporter, [&] {
                tk_agent_temporaries().add(part);
                if (c.stop_before)
                    std::raise(SIGTERM);
                {
                    tk_agent_commit commit;
                    if (commit.stopped() != c.stop_before)
                        ::_exit(kFirstSignalEndedNothing);
                    if (!c.stop_before)
                        std::raise(SIGTERM);
                    if (c.placed)
                        commit.placed();
                }
                if (tk_agent_stop_signal() != SIGTERM)
                    ::_exit(kFirstSignalEndedNothing);
                if (c.second_signal) {
                    std::raise(SIGINT);
                    ::_exit(kRanOn);
                }
            }));
        });
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal it should catch";
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(exists(part), !c.second_signal);
        std::filesystem::remove(part);
    }
}

// A run stuck where no stop check comes (the PDF library inside one
// call) is ended after the first signal's grace as a second signal ends it:
// the first one's status, its temporaries and the folders it made gone.
// A run that meets its checks as it winds down is left to end by itself,
// however long it takes; a hold keeps the grace's end waiting as it keeps
// a signal.
TEST_F(StopSignals, TheGraceEndsARunThatMeetsNoStopCheck)
{
    const std::string part = make_file("stuck.part~AbC123");
    const fs::path made = folder_ / "made";
    fs::create_directories(made);
    int status = status_of_child([&] {
        tk_catch_stop_signals();
        tk_agent_temporaries().add(part);
        tk_agent_created_folders().add(made.string());
        std::raise(SIGTERM);
        // Stuck: never asks (for long enough that only the grace ends it
        // in time).
        std::this_thread::sleep_for(kStuckFor);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal it should catch";
    EXPECT_EQ(WEXITSTATUS(status), kSignalStatusBase + SIGTERM);
    EXPECT_FALSE(exists(part));
    EXPECT_FALSE(exists(made.string()));

    const std::string winding = make_file("winding.part~AbC123");
    status = status_of_child([&] {
        tk_catch_stop_signals();
        tk_agent_temporaries().add(winding);
        std::raise(SIGINT);
        const auto until = std::chrono::steady_clock::now() + kPastTheGrace;
        while (std::chrono::steady_clock::now() < until) {
            if (tk_agent_stop_signal() != SIGINT)
                ::_exit(kFirstSignalEndedNothing);
            std::this_thread::sleep_for(kBetweenChecks);
        }
        ::_exit(kWoundDown);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kWoundDown);
    EXPECT_TRUE(exists(winding));

    const std::string held_part = make_file("held.part~AbC123");
    status = status_of_child([&] {
        tk_catch_stop_signals();
        tk_agent_temporaries().add(held_part);
        std::raise(SIGHUP);
        {
            // The grace runs out while held: its end waits for the hold.
            const tk_stop_signals_held held;
            std::this_thread::sleep_for(kPastTheGrace);
            if (!fs::exists(held_part))
                ::_exit(kFirstSignalEndedNothing);
        }
        // Not reached: the end of the grace comes as the hold ends.
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kSignalStatusBase + SIGHUP);
    EXPECT_FALSE(exists(held_part));
}

}  // namespace
