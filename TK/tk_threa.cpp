/*
 * Runs a tk_runnable on a std::thread: start takes or creates the runnable, clears its stop flag
 * and launches thread_proc, which calls the runnable and then sets finished_. is_running reads
 * that flag, so a worker counts as ended as soon as its function returns, before it is joined.
 * release joins the worker and deletes the runnable only when it is owned; stop asks first, then
 * joins.
 */
#include "tk_threa.h"

#include "tk_agent.h"
#include "tk_errh.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <chrono>
#include <system_error>

namespace {
constexpr auto kStepPause = std::chrono::milliseconds(100);
} // namespace

bool tk_runnable::stop_requested() const noexcept
{
    // The agent's stop signal also counts as a request, so a runnable sees it without tk_thread
    // passing it on.
    return stop_requested_.load() || tk_agent_stop_signal() != 0;
}

void tk_runnable::operator()()
{
    // Both tests run before each step, so a step that has begun completes before a stop takes
    // effect; finish runs on both ways out of the loop.
    while (!is_done() && !stop_requested())
        step();
    finish();
}

bool tk_runnable::is_done()
{
    return false;
}

void tk_runnable::step()
{
    std::this_thread::sleep_for(kStepPause);
}

void tk_runnable::finish() {}

tk_thread::tk_thread(bool owns_runnable) : owns_runnable_(owns_runnable) {}

tk_thread::tk_thread(tk_runnable& runnable) : owns_runnable_(false), given_(&runnable) {}

tk_thread::~tk_thread()
{
    try {
        if (is_running())
            stop();
        else
            release();
    } catch (...) {
        // A destructor never throws; the worker has been joined above or
        // was never started.
    }
}

tk_runnable* tk_thread::create_runnable()
{
    if (given_ != nullptr)
        return given_;
    // The default runnable is marked as owned even when the constructor said otherwise, so release
    // deletes it.
    owns_runnable_ = true;
    return new tk_runnable;
}

bool tk_thread::is_running() const
{
    return handle_.joinable() && !finished_.load();
}

void tk_thread::start()
{
    TK_CHECK(!is_running());
    // release joins a worker that ended but was not yet joined; assigning a new std::thread over a
    // joinable one would terminate the process.
    release();
    runnable_ = create_runnable();
    TK_CHECK(runnable_ != nullptr);
    runnable_->clear_stop();
    finished_.store(false);
    try {
        handle_ = std::thread(&tk_thread::thread_proc, runnable_, &finished_);
    } catch (const std::system_error& e) {
        // A failed launch marks the run finished, so is_running stays false and release or the
        // destructor can still go ahead.
        finished_.store(true);
        throw tk_exception_ex(e.code().value());
    }
}

void tk_thread::request_stop()
{
    if (runnable_ != nullptr && is_running())
        runnable_->request_stop();
}

void tk_thread::stop()
{
    request_stop();
    if (handle_.joinable())
        handle_.join();
    release();
}

void tk_thread::release()
{
    TK_CHECK(!is_running());
    if (handle_.joinable())
        handle_.join();
    if (owns_runnable_)
        delete runnable_;
    runnable_ = nullptr;
}

void tk_thread::thread_proc(tk_runnable* runnable, std::atomic<bool>* finished)
{
    // Nothing may leave a thread's function: every failure goes to the
    // error handler, or at least to the trace.
    try {
        try {
            TK_CHECK(runnable != nullptr);
            (*runnable)();
        } catch (const tk_exception& e) {
            // With no error handler the exception goes on to the outer handlers, which only trace
            // it.
            if (!error_handler::exists())
                throw;
            error_handler::get().handle(e, true);
        }
    } catch (const tk_final_exception&) {
    } catch (const std::exception& e) {
        tk_trace(3, "ERROR:\n%s", e.what());
    } catch (...) {
        tk_trace(3, "ERROR:\n%s", "unknown exception");
    }
    // Set on every path out of the try, so is_running turns false whether the runnable returned or
    // failed.
    finished->store(true);
}
