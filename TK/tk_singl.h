// singleton<T>: the holder of the one process-wide object of a class.
//
// An entry point (an agent's or wizard's main) constructs it as an automatic
// object; the objects of one conversion are none: its run hands them on.
// Everybody else reaches it through get(); a second object and an access
// without one are internal errors.
#pragma once

#include "tk_excep.h"

template <class T>
class singleton {
public:
    static T& get()
    {
        if (slot_ == nullptr)
            throw tk_mail_assertion(TK_SOURCE_NAME, __LINE__);
        return *static_cast<T*>(slot_);
    }
    // Existence test for callers that treat the object as optional.
    static bool exists() noexcept { return slot_ != nullptr; }

    singleton(const singleton&) = delete;
    singleton& operator=(const singleton&) = delete;

protected:
    singleton()
    {
        if (slot_ != nullptr)
            throw tk_mail_assertion(TK_SOURCE_NAME, __LINE__);
        slot_ = this;
    }
    // The slot was filled by this object's construction, so it cannot be
    // empty here; a destructor never throws, so there is nothing to check.
    virtual ~singleton() { slot_ = nullptr; }

private:
    // The base is registered: T is not complete until its own constructor
    // has run, so the cast to T waits for the first access.
    static inline singleton* slot_ = nullptr;
};
