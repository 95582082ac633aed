#include "tk_agent.h"

#include "tk_trace.h"

#include <string>

namespace {
const char kPasswordPrefix[] = "--pswd=";
} // namespace

void tk_trace_arguments(int argc, const char* const* argv)
{
    tk_trace(1, "parse_cmd_line");
    for (int i = 0; i < argc; ++i) {
        // Passwords never reach the trace.
        const std::string argument = argv[i];
        if (argument.rfind(kPasswordPrefix, 0) == 0)
            tk_trace(1, "parameter #%d: %s***", i, kPasswordPrefix);
        else
            tk_trace(1, "parameter #%d: %s", i, argv[i]);
    }
}
