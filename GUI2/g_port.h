// gui_port: how the worker thread has the GUI thread do something for it
// (show a box, run a dialog) and waits for the answer.
//
//   worker                              GUI thread
//   call(work) --- posts a functor ---> (event loop) runs work, marks done
//      waits on the condition  <------- notify
//
// The functor's context object is the wizard's window: a functor still
// queued when the window is destroyed is dropped. close() (the wizard
// closes: Cancel answered Yes, an internal error, the teardown) wakes
// every waiter at once with "not run" -- the answer "cancel" -- so a
// worker never waits for an event loop that is no longer run and the
// window can wait for the worker's end; a functor that arrives after
// close() does nothing. Qt's blocking queued connection is not used: it
// would deadlock against a GUI thread waiting for the worker.
//
// Results travel in shared state, never in the waiter's stack frame: a
// waiter that closing woke may be gone when the functor finishes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;

class gui_port {
public:
    explicit gui_port(QObject* context);
    ~gui_port();
    gui_port(const gui_port&) = delete;
    gui_port& operator=(const gui_port&) = delete;

    // On the context's thread: runs work at once and returns true. On any
    // other thread: posts it there and waits; true when it ran, false when
    // the port was (or became) closed before it ran.
    bool call(const std::function<void()>& work);

    // The same with a result: nothing when the work did not run.
    template <class R>
    std::optional<R> ask(const std::function<R()>& work)
    {
        auto result = std::make_shared<std::optional<R>>();
        if (!call([result, work] { *result = work(); }))
            return std::nullopt;
        return *result;
    }

    void close();
    bool closed() const;
    // Threads waiting in call() right now (tests watch it).
    int waiting() const { return waiting_.load(); }

    bool on_gui_thread() const;

private:
    struct shared_state {
        std::mutex lock;
        std::condition_variable wake;
        bool closed = false;
    };

    QObject* context_;
    std::shared_ptr<shared_state> state_;
    std::atomic<int> waiting_{0};
};
