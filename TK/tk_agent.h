// What every console agent does the same way: the trace of its command
// line and the guarded body of its entry point.
#pragma once

#include "tk_errh.h"

#include <exception>

// Traces "parse_cmd_line" and every argument, the program name included,
// as "parameter #%d: %s"; the value of a password option is masked.
void tk_trace_arguments(int argc, const char* const* argv);

// Runs the agent's checks and conversion under the console error handler,
// which is constructed here, after the convertor: a tk_exception is
// reported with the caller unable to go on, any other standard exception
// ends the process with its text. Returns the exit code of a normal end.
template <class Body>
int tk_run_agent(Body&& body)
{
    error_handler handler;
    try {
        body();
    } catch (const tk_exception& e) {
        handler.handle(e, false);
    } catch (const std::exception& e) {
        exit_with_message(e.what());
    }
    return 0;
}
