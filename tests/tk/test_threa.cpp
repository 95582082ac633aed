/*
 * Checks the worker thread wrapper tk_thread with three small runnables: counted_runnable records
 * its lifetime and honours stop requests, busy_runnable ignores them, and throwing_runnable fails
 * at once. Each test starts a worker, polls with wait_for until the runnable has run or the worker
 * has ended, and then stops or releases it, so what is checked is the effect of each order of
 * start, request_stop, stop and release. A runnable passed by reference stays the test's own, and
 * counted_runnable's counter shows that the thread never deletes it.
 */
#include "tk_errcon.h"
#include "tk_errh.h"
#include "tk_threa.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Counts its lifetime so tests can see who deletes it.
struct counted_runnable : tk_runnable {
    // Counts up at construction and down at destruction, so the shared counter equals the number
    // of live instances; a value of 1 after the thread is gone shows the thread left it alive.
    explicit counted_runnable(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
    ~counted_runnable() override { --alive_; }
    // Marks that it ran, then sleeps in 1 ms steps until the test sets release_it or the thread
    // asks it to stop, so either one ends the run.
    void operator()() override
    {
        ran.store(true);
        while (!release_it.load() && !stop_requested())
            std::this_thread::sleep_for(1ms);
    }
    // Refers to the test's counter, which must outlive this object.
    std::atomic<int>& alive_;
    std::atomic<bool> ran{false};
    std::atomic<bool> release_it{false};
};

// Polls pred every millisecond at most 2000 times, about two seconds, so a test fails instead of
// hanging when the worker never reaches the expected state.
template <class Pred>
bool wait_for(Pred pred)
{
    for (int i = 0; i < 2000 && !pred(); ++i)
        std::this_thread::sleep_for(1ms);
    // Evaluated once more after the loop, so the result is the state at return even when the loop
    // ran out.
    return pred();
}

TEST(WorkerThread, StopEndsARunnableThatNeverEnds)
{
    // Built with true instead of a runnable, so nothing but stop() can end this run.
    tk_thread thread(true);  // the default runnable loops until stopped
    thread.start();
    EXPECT_TRUE(thread.is_running());
    // stop() has to ask and also wait, because is_running is checked right after it returns.
    thread.stop();
    EXPECT_FALSE(thread.is_running());
    thread.stop();  // idempotent
}

TEST(WorkerThread, NotOwnedRunnableOutlivesRelease)
{
    std::atomic<int> alive{0};
    counted_runnable work(alive);
    {
        tk_thread thread(work);
        thread.start();
        // Waits until the worker is inside the loop before releasing it, so release_it ends a loop
        // that is really running.
        ASSERT_TRUE(wait_for([&] { return work.ran.load(); }));
        work.release_it = true;
        ASSERT_TRUE(wait_for([&] { return !thread.is_running(); }));
        // release() only comes after the worker has ended by itself; the count of 1 after the
        // scope shows the borrowed runnable was not destroyed.
        thread.release();
    }
    EXPECT_EQ(alive.load(), 1);
}

TEST(WorkerThread, DestructorStopsAWorkingRunnableAndWaits)
{
    std::atomic<int> alive{0};
    counted_runnable work(alive);
    {
        // The scope ends while the runnable still loops, so the thread's destructor has to ask for
        // the stop and wait before work is read below.
        tk_thread thread(work);
        thread.start();
        ASSERT_TRUE(wait_for([&] { return work.ran.load(); }));
    }
    // The worker was asked to stop and has ended: nothing uses `work` now.
    EXPECT_TRUE(work.stop_requested());
}

// A runnable that works until the test lets it go, whatever it is asked.
struct busy_runnable : tk_runnable {
    // Unlike counted_runnable, the loop never reads stop_requested, so a stop request alone cannot
    // end it.
    void operator()() override
    {
        ran.store(true);
        while (!release_it.load())
            std::this_thread::sleep_for(1ms);
    }
    std::atomic<bool> ran{false};
    std::atomic<bool> release_it{false};
};

TEST(WorkerThread, RequestStopAsksAndReturnsWithoutWaiting)
{
    busy_runnable work;
    tk_thread thread(work);
    // With no worker started the request is expected not to reach the runnable.
    thread.request_stop();  // no worker yet: nothing to ask
    EXPECT_FALSE(work.stop_requested());
    thread.start();
    ASSERT_TRUE(wait_for([&] { return work.ran.load(); }));
    // The runnable ignores the request, so is_running still being true shows request_stop returned
    // without waiting.
    thread.request_stop();
    EXPECT_TRUE(work.stop_requested());
    EXPECT_TRUE(thread.is_running());  // returned while the runnable still works
    // Only release_it ends this loop; release() is called once the worker has ended.
    work.release_it = true;
    ASSERT_TRUE(wait_for([&] { return !thread.is_running(); }));
    thread.release();
}

TEST(WorkerThread, ANewStartClearsTheStopRequest)
{
    std::atomic<int> alive{0};
    counted_runnable work(alive);
    tk_thread thread(work);
    thread.start();
    ASSERT_TRUE(wait_for([&] { return work.ran.load(); }));
    // counted_runnable honours the request, so the worker ends without a stop() call.
    thread.request_stop();
    ASSERT_TRUE(wait_for([&] { return !thread.is_running(); }));
    // Reset so that the next wait sees the second run and not the first.
    work.ran = false;
    thread.start();
    ASSERT_TRUE(wait_for([&] { return work.ran.load(); }));
    // The second run keeps looping only because start cleared the earlier request; a request left
    // set would end it at once.
    EXPECT_FALSE(work.stop_requested());
    EXPECT_TRUE(thread.is_running());
    thread.stop();
    EXPECT_FALSE(thread.is_running());
}

TEST(WorkerThread, StartingTwiceWhileRunningIsInternalError)
{
    std::atomic<int> alive{0};
    counted_runnable work(alive);
    tk_thread thread(work);
    thread.start();
    // A second start while the first worker loops is expected to throw tk_mail_assertion, and that
    // first worker must still be stopped afterwards.
    EXPECT_THROW(thread.start(), tk_mail_assertion);
    thread.stop();
}

TEST(WorkerThread, RestartAfterTheRunEnded)
{
    std::atomic<int> alive{0};
    counted_runnable work(alive);
    // Set before start so that each run returns at once; the second start is accepted because the
    // first run has ended.
    work.release_it = true;
    tk_thread thread(work);
    thread.start();
    ASSERT_TRUE(wait_for([&] { return !thread.is_running(); }));
    thread.start();
    ASSERT_TRUE(wait_for([&] { return !thread.is_running(); }));
}

struct throwing_runnable : tk_runnable {
    // Throws as soon as it runs, so the worker's exception path is taken.
    void operator()() override { throw tk_exception("worker failed", 0); }
};

TEST(WorkerThread, ExceptionsOfTheRunGoToTheErrorHandler)
{
    // The handler reports through the console reporter, whose standard output is captured: a
    // heading line and then the exception text.
    tk_console_reporter console;
    error_handler handler(console);
    throwing_runnable work;
    tk_thread thread(work);
    testing::internal::CaptureStdout();
    thread.start();
    ASSERT_TRUE(wait_for([&] { return !thread.is_running(); }));
    // Called after the worker has ended and before the capture is read, so the whole report has
    // been written.
    thread.release();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:\nworker failed\n");
}

TEST(WorkerThread, ExceptionsWithoutHandlerDoNotEndTheProcess)
{
    // No error_handler exists here; the test passes if the exception thrown on the worker leaves
    // the process running.
    throwing_runnable work;
    tk_thread thread(work);
    thread.start();
    ASSERT_TRUE(wait_for([&] { return !thread.is_running(); }));
}

} // namespace
