/*
 * Traces a conversion's start and end in local time and runs the optional start hook. Because the
 * destructor raises the done flag, the flag is raised on any exit from the bracket's scope,
 * including an exception.
 */
#include "tk_initc.h"

#include "tk_trace.h"

#include <ctime>

void tk_trace_conversion_time(const char* what)
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_mon counts from 0 and tm_year from 1900, hence the corrections.
    tk_trace(3, "Conversion %s on %02d/%02d/%04d at %02d:%02d:%02d\n", what, t.tm_mday, t.tm_mon + 1,
             t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}

std::function<void()>& init_conversion::start_hook()
{
    static std::function<void()> hook;
    return hook;
}

init_conversion::init_conversion(std::atomic<unsigned char>* done_flag, bool no_com)
    : no_com_(no_com), done_flag_(done_flag)
{
    tk_trace(2, "init_conversion::ctor");
    tk_trace_conversion_time("started");
    // There is no COM here; every caller asks for none anyway.
    if (start_hook())
        start_hook()();
}

init_conversion::~init_conversion()
{
    tk_trace(2, "init_conversion::dtor");
    tk_trace_conversion_time("ended");
    if (done_flag_ != nullptr)
        done_flag_->store(1);
}
