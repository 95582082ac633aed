// pdf_pending_error: keeps an exception raised inside a callback of the
// PDF library, so that none travels through the library's code; the
// caller raises it once the library's drawing has returned. After the
// first one, guarded callbacks do nothing until it is raised.
#pragma once

#include <exception>

namespace pdfr {

class pdf_pending_error {
public:
    template <class Callback>
    void guarded(Callback&& callback)
    {
        if (pending_)
            return;
        try {
            callback();
        } catch (...) {
            pending_ = std::current_exception();
        }
    }

    // Raises the kept exception, if any, and forgets it.
    void rethrow_pending()
    {
        if (pending_) {
            std::exception_ptr e = pending_;
            pending_ = nullptr;
            std::rethrow_exception(e);
        }
    }

    void forget_pending() { pending_ = nullptr; }

private:
    std::exception_ptr pending_;
};

}  // namespace pdfr
