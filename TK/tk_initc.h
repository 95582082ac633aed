// init_conversion: the scoped bracket around one conversion. It traces the
// start and end times and raises the convertor's done flag when it ends,
// also after a failure. Wizard builds start their progress timer through
// the start hook; agents leave it empty.
#pragma once

#include <atomic>
#include <functional>

// "Conversion started on 14/12/2026 at 09:30:00" ("started" or "ended"),
// traced at level 3.
void tk_trace_conversion_time(const char* what);

class init_conversion {
public:
    init_conversion(std::atomic<unsigned char>* done_flag, bool no_com);
    ~init_conversion();
    init_conversion(const init_conversion&) = delete;
    init_conversion& operator=(const init_conversion&) = delete;

    // Called at every bracket's start; the wizards set it to start the
    // shell's progress timer.
    static std::function<void()>& start_hook();

private:
    bool no_com_;
    std::atomic<unsigned char>* done_flag_;
};
