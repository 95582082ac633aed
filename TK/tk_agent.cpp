#include "tk_agent.h"

#include "tk_cmdli.h"
#include "tk_trace.h"

#include <algorithm>
#include <csignal>

namespace {
const char kPasswordPrefix[] = "--pswd=";
// The status of a process ended by a signal, less the signal's number.
constexpr int kSignalStatusBase = 128;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void record_stop_signal(int signal_number)
{
    // The first signal is the one the agent reports.
    if (g_stop_signal == 0)
        g_stop_signal = signal_number;
}
} // namespace

int tk_agent_stop_signal() noexcept
{
    return g_stop_signal;
}

int tk_agent_signal_status(int signal_number) noexcept
{
    return kSignalStatusBase + signal_number;
}

void tk_catch_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = record_stop_signal;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on; the run looks at the flag between
    // pages.
    action.sa_flags = SA_RESTART;
    for (const int signal_number : kStopSignals)
        ::sigaction(signal_number, &action, nullptr);
}

tk_option_action tk_store_value(std::string& target)
{
    return [&target](const std::string& value) { target = value; };
}

tk_option_action tk_show_usage(const std::string& usage)
{
    return [usage](const std::string&) { exit_with_message(usage); };
}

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

bool tk_parse_agent_options(int argc, const char* const* argv, const std::vector<tk_agent_option>& options)
{
    tk_trace_arguments(argc, argv);
    // The iterator's table: the rows' ids and prefixes, closed by the empty
    // prefix that marks free arguments.
    std::vector<tk_cmdli_option> table;
    table.reserve(options.size() + 1);
    for (const tk_agent_option& option : options) {
        // Each row has its own id and a prefix that is not the closing one.
        TK_CHECK(option.id != tk_cmdli::kFreeArgumentId && option.prefix != nullptr && *option.prefix != '\0');
        TK_CHECK(std::none_of(table.begin(), table.end(),
                              [&option](const tk_cmdli_option& earlier) { return earlier.id == option.id; }));
        table.push_back({option.id, option.prefix});
    }
    table.push_back({0, ""});

    tk_cmdli it(argc, argv, table.data());
    for (; it.has_more(); it.next()) {
        const int id = it.get_id();
        if (id == tk_cmdli::kFreeArgumentId)
            continue;  // counted by the iterator
        const auto row = std::find_if(options.begin(), options.end(),
                                      [id](const tk_agent_option& option) { return option.id == id; });
        TK_CHECK(row != options.end());
        if (row->apply)
            row->apply(it.get_value());
    }
    return it.get_free_count() == 0;
}

void tk_read_agent_command_line(int argc, const char* const* argv, const tk_agent_command_line& line)
{
    if (argc < line.min_arguments || argc > line.max_arguments || !tk_parse_agent_options(argc, argv, line.options))
        exit_with_message(line.usage);
}

namespace {
int run_agent_body(tk_reporter& reporter, const std::function<void()>& body, tk_agent_exceptions exceptions)
{
    error_handler handler(reporter);
    try {
        try {
            body();
        } catch (const tk_exception& e) {
            if (exceptions == tk_agent_exceptions::as_fatal)
                exit_with_message(e.what());
            handler.handle(e, false);
        } catch (const std::exception& e) {
            exit_with_message(e.what());
        }
    } catch (const tk_exit_request& end) {
        return end.status();
    }
    return 0;
}
} // namespace

int tk_run_agent(tk_reporter& reporter, const std::function<void()>& body, tk_agent_exceptions exceptions)
{
    tk_catch_stop_signals();
    const int status = run_agent_body(reporter, body, exceptions);
    const int stopped_by = tk_agent_stop_signal();
    return stopped_by != 0 ? tk_agent_signal_status(stopped_by) : status;
}
