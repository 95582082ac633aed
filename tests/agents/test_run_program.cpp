// The helper that runs our programs, used from several threads at once
// (two agents writing into one folder): every program starts, gets the
// variables it was given and its own streams, and ends, also while other
// threads of the test allocate memory. A child that allocated between its
// fork and the start of the program could wait for ever on a lock another
// thread held at the fork (the sanitizers' allocator keeps its locks).
#include "run_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::run_program;

constexpr int kRunners = 8;
constexpr int kRunsEach = 40;
constexpr int kAllocators = 2;
constexpr int kBlocksAtOnce = 5000;  // taken and given back by an allocator's round

TEST(RunProgram, RunsFromSeveralThreadsAtOnceWhileOthersAllocate)
{
    std::atomic<bool> done{false};
    std::vector<std::thread> allocators;
    for (int a = 0; a < kAllocators; ++a)
        allocators.emplace_back([&] {
            std::vector<std::string> blocks;
            while (!done) {
                for (int i = 0; i < kBlocksAtOnce; ++i)
                    blocks.emplace_back(static_cast<std::size_t>(16 + (i % 64) * 16), 'x');
                blocks.clear();
            }
        });

    std::vector<std::vector<test_support::program_result>> results(kRunners);
    std::vector<std::thread> runners;
    for (int r = 0; r < kRunners; ++r)
        runners.emplace_back([&, r] {
            for (int i = 0; i < kRunsEach; ++i) {
                const std::string word = "run" + std::to_string(r) + "." + std::to_string(i);
                results[r].push_back(run_program("/bin/sh", {"-c", "printf %s \"$WORD\"; printf %s \"$WORD\" >&2"},
                                                 test_support::environment{{"WORD", word}}));
            }
        });
    for (std::thread& t : runners)
        t.join();
    done = true;
    for (std::thread& t : allocators)
        t.join();

    for (int r = 0; r < kRunners; ++r) {
        ASSERT_EQ(results[r].size(), static_cast<std::size_t>(kRunsEach));
        for (int i = 0; i < kRunsEach; ++i) {
            const std::string word = "run" + std::to_string(r) + "." + std::to_string(i);
            EXPECT_EQ(results[r][i].status, 0);
            EXPECT_EQ(results[r][i].out, word);
            EXPECT_EQ(results[r][i].err, word);
        }
    }
}

}  // namespace
