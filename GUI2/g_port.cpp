/*
 * Runs a functor on the context object's thread for a worker on another thread, and blocks the
 * worker until the functor has run or the port is closed. Both sides meet in a shared_state held
 * by shared pointer, so the queued functor keeps the mutex, condition and closed flag alive even
 * after the port itself is destroyed. close() sets the flag under the lock and wakes every waiter
 * at once.
 */
#include "g_port.h"

#include "tk_trace.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

gui_port::gui_port(QObject* context) : context_(context), state_(std::make_shared<shared_state>()) {}

gui_port::~gui_port()
{
    close();
}

bool gui_port::on_gui_thread() const
{
    return QThread::currentThread() == context_->thread();
}

bool gui_port::call(const std::function<void()>& work)
{
    if (on_gui_thread()) {
        work();
        return true;
    }
    const std::shared_ptr<shared_state> state = state_;
    auto done = std::make_shared<bool>(false);  // guarded by state->lock
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (state->closed)
            return false;
    }
    // Counted only for the duration of the wait; the decrement follows the wake-up on both
    // outcomes.
    ++waiting_;
    QMetaObject::invokeMethod(
        context_,
        [state, done, work] {
            {
                // A functor that arrives after close() returns without running work or notifying
                // anyone.
                std::lock_guard<std::mutex> guard(state->lock);
                if (state->closed)
                    return;
            }
            work();
            {
                std::lock_guard<std::mutex> guard(state->lock);
                *done = true;
            }
            state->wake.notify_all();
        },
        Qt::QueuedConnection);
    bool ran = false;
    {
        std::unique_lock<std::mutex> guard(state->lock);
        // Both wake-ups end the wait: done set by the functor, or closed set by close(). ran then
        // tells them apart.
        state->wake.wait(guard, [&] { return *done || state->closed; });
        ran = *done;
    }
    --waiting_;
    if (!ran)
        tk_trace(1, "gui_port: the window closed before the call ran");
    return ran;
}

void gui_port::close()
{
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->closed = true;
    }
    state_->wake.notify_all();
}

bool gui_port::closed() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->closed;
}
