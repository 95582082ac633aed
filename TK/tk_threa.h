// The worker thread and what it runs.
//
// tk_runnable's default operator() steps until it is done or asked to
// stop. tk_thread never terminates a thread: request_stop() asks the
// runnable to stop at its next safe point (a flag the runnable checks) and
// returns at once, so the owner stays responsive while the worker winds
// down; stop() asks and waits for the worker to end. start() clears the
// flag, so every run begins unasked.
#pragma once

#include <atomic>
#include <thread>

class tk_runnable {
public:
    virtual ~tk_runnable() = default;
    virtual void operator()();
    virtual bool is_done();
    virtual void step();
    virtual void finish();

    // Asked by tk_thread::request_stop and stop from the owning thread,
    // or by a signal that ends an agent (tk_agent_stop_signal); long work
    // checks it at its safe points.
    void request_stop() noexcept { stop_requested_.store(true); }
    void clear_stop() noexcept { stop_requested_.store(false); }
    bool stop_requested() const noexcept;

private:
    std::atomic<bool> stop_requested_{false};
};

class tk_thread {
public:
    explicit tk_thread(bool owns_runnable);
    // A worker over a runnable that outlives it and that it does not own.
    explicit tk_thread(tk_runnable& runnable);
    virtual ~tk_thread();
    tk_thread(const tk_thread&) = delete;
    tk_thread& operator=(const tk_thread&) = delete;

    // An internal error while the worker runs.
    void start();
    // Asks the running worker's runnable to stop; returns without waiting.
    // Nothing while no worker runs.
    void request_stop();
    // Asks, then waits until the worker has ended, and releases it.
    void stop();
    void release();
    // True from start() until the runnable's operator() has returned.
    bool is_running() const;

protected:
    virtual tk_runnable* create_runnable();
    bool owns_runnable_;

private:
    static void thread_proc(tk_runnable* runnable, std::atomic<bool>* finished);

    std::thread handle_;
    std::atomic<bool> finished_{true};
    tk_runnable* runnable_ = nullptr;
    tk_runnable* given_ = nullptr;  // the runnable of the second constructor
};
