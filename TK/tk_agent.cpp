#include "tk_agent.h"

#include "tk_cmdli.h"
#include "tk_trace.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {
const char kPasswordPrefix[] = "--pswd=";
// The status of a process ended by a signal, less the signal's number.
constexpr int kSignalStatusBase = 128;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The signal of the grace's end (alarm), held with the stop signals.
constexpr int kGraceSignal = SIGALRM;

// What the signal handler touches must be lock-free atomics: a handler may
// run between any two instructions of the code it interrupted.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<char*>::is_always_lock_free);

// The first stop signal, 0 while none came.
std::atomic<int> g_stop_signal{0};
// Sections in which a stop signal ends the agent at once.
std::atomic<int> g_at_once_sections{0};
// The agent's result is in place (tk_agent_commit::placed).
std::atomic<bool> g_result_placed{false};

// Where the test hook sends the agent SIGTERM (tk_agent_commit).
enum test_stop : int { kNoTestStop, kStopBeforeCommit, kStopInCommit };
std::atomic<int> g_test_stop{kNoTestStop};

// The status of an agent that a stop signal ends: the signal's, unless the
// result is in place already; async-signal-safe.
int status_after_stop() noexcept
{
    return g_result_placed.load() ? 0 : tk_agent_signal_status(g_stop_signal.load());
}

// Removes the registered temporary files and ends the process with the
// status after the first stop signal; async-signal-safe.
[[noreturn]] void end_at_once() noexcept
{
    tk_agent_temporaries().remove_all();
    tk_agent_created_folders().remove_empty_folders();
    ::_exit(status_after_stop());
}

// Holds the stop signals and the grace's end on the calling thread.
void hold_stop_signals(sigset_t* previous) noexcept
{
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal_number : kStopSignals)
        sigaddset(&stops, signal_number);
    sigaddset(&stops, kGraceSignal);
    ::pthread_sigmask(SIG_BLOCK, &stops, previous);
}

// The test hook's SIGTERM, once, at the point it names.
void test_stop_at(test_stop point) noexcept
{
    int expected = point;
    if (g_test_stop.compare_exchange_strong(expected, kNoTestStop))
        ::raise(SIGTERM);
}

void read_test_stop()
{
#if defined(TESSALY_TEST_HOOKS)
    const char* point = std::getenv("TESSALY_TEST_STOP");
    if (point == nullptr)
        return;
    if (std::strcmp(point, "before_commit") == 0)
        g_test_stop.store(kStopBeforeCommit);
    else if (std::strcmp(point, "in_commit") == 0)
        g_test_stop.store(kStopInCommit);
#endif
}

extern "C" void on_stop_signal(int signal_number)
{
    // The first signal is the one the agent reports; the run sees it at
    // its next check and winds down. Any further one finds nothing worth
    // waiting for.
    int none = 0;
    if (g_stop_signal.compare_exchange_strong(none, signal_number) && g_at_once_sections.load() == 0) {
        ::alarm(tk_agent_stop_grace_seconds);
        return;
    }
    end_at_once();
}

// No stop check came within the grace after the first signal.
extern "C" void on_grace_over(int)
{
    end_at_once();
}
} // namespace

int tk_agent_stop_signal() noexcept
{
    const int stopped_by = g_stop_signal.load();
    // A check that sees the stop: the run is winding down, and gets its
    // grace anew for the next step.
    if (stopped_by != 0)
        ::alarm(tk_agent_stop_grace_seconds);
    return stopped_by;
}

int tk_agent_signal_status(int signal_number) noexcept
{
    return kSignalStatusBase + signal_number;
}

void tk_catch_stop_signals()
{
    // The registries are made here, not in the handler's first call, which
    // may neither lock nor allocate.
    tk_agent_temporaries();
    tk_agent_created_folders();
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on; the run looks at the flag at its
    // checks.
    action.sa_flags = SA_RESTART;
    for (const int signal_number : kStopSignals)
        ::sigaction(signal_number, &action, nullptr);
    struct sigaction grace {};
    grace.sa_handler = on_grace_over;
    sigemptyset(&grace.sa_mask);
    grace.sa_flags = SA_RESTART;
    ::sigaction(kGraceSignal, &grace, nullptr);
    read_test_stop();
}

void tk_ignore_file_size_signal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// ---- the registry of temporary files ------------------------------------------

tk_temporary_registry::~tk_temporary_registry()
{
    block* b = &first_;
    while (b != nullptr) {
        for (std::atomic<char*>& slot : b->names)
            delete[] slot.load();
        block* next = b->next.load();
        if (b != &first_)
            delete b;
        b = next;
    }
}

bool tk_temporary_registry::add(const std::string& path) noexcept
{
    char* copy = new (std::nothrow) char[path.size() + 1];
    if (copy == nullptr)
        return false;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    if (publish(copy))
        return true;
    delete[] copy;
    return false;
}

bool tk_temporary_registry::publish(char* copy) noexcept
{
    block* last = &first_;
    for (block* b = &first_; b != nullptr; b = b->next.load()) {
        last = b;
        for (std::atomic<char*>& slot : b->names) {
            char* empty = nullptr;
            // The whole name is written before the pointer is published.
            if (slot.compare_exchange_strong(empty, copy))
                return true;
        }
    }
    auto* fresh = new (std::nothrow) block;
    if (fresh == nullptr)
        return false;
    fresh->names[0].store(copy);
    // Another thread may append a block meanwhile: link after the last.
    for (block* expected = nullptr; !last->next.compare_exchange_strong(expected, fresh); expected = nullptr)
        last = expected;
    return true;
}

void tk_temporary_registry::forget(const std::string& path) noexcept
{
    for (block* b = &first_; b != nullptr; b = b->next.load()) {
        for (std::atomic<char*>& slot : b->names) {
            char* name = slot.load();
            if (name == nullptr || path != name || !slot.compare_exchange_strong(name, nullptr))
                continue;
            // A walk that began before the slot emptied may still read
            // the name: it stays allocated then.
            if (!removing_.load())
                delete[] name;
            return;
        }
    }
}

void tk_temporary_registry::remove_all() noexcept
{
    removing_.store(true);
    for (block* b = &first_; b != nullptr; b = b->next.load()) {
        for (std::atomic<char*>& slot : b->names) {
            const char* name = slot.load();
            if (name != nullptr)
                ::unlink(name);
        }
    }
}

void tk_temporary_registry::remove_empty_folders() noexcept
{
    removing_.store(true);
    // A folder goes once the folders inside it went: passes until one
    // removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        for (block* b = &first_; b != nullptr; b = b->next.load()) {
            for (std::atomic<char*>& slot : b->names) {
                const char* name = slot.load();
                if (name != nullptr && ::rmdir(name) == 0)
                    removed = true;
            }
        }
    }
}

std::vector<std::string> tk_temporary_registry::paths() const
{
    std::vector<std::string> names;
    for (const block* b = &first_; b != nullptr; b = b->next.load())
        for (const std::atomic<char*>& slot : b->names)
            if (const char* name = slot.load())
                names.emplace_back(name);
    return names;
}

std::size_t tk_temporary_registry::slot_count() const noexcept
{
    std::size_t count = 0;
    for (const block* b = &first_; b != nullptr; b = b->next.load())
        count += kSlotsPerBlock;
    return count;
}

tk_temporary_registry& tk_agent_temporaries() noexcept
{
    // Never destroyed: a signal may come while the process ends.
    static tk_temporary_registry* registry = new tk_temporary_registry;
    return *registry;
}

tk_temporary_registry& tk_agent_created_folders() noexcept
{
    // Never destroyed, as the temporaries' registry.
    static tk_temporary_registry* registry = new tk_temporary_registry;
    return *registry;
}

tk_stop_signals_held::tk_stop_signals_held() noexcept
{
    hold_stop_signals(&previous_);
}

tk_stop_signals_held::~tk_stop_signals_held()
{
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

tk_agent_commit::tk_agent_commit() noexcept
{
    test_stop_at(kStopBeforeCommit);
    hold_stop_signals(&previous_);
    stopped_ = g_stop_signal.load() != 0;
    // Waits, held, for the commit's end.
    test_stop_at(kStopInCommit);
}

tk_agent_commit::~tk_agent_commit()
{
    // A signal that came meanwhile is taken now.
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void tk_agent_commit::placed() noexcept
{
    g_result_placed.store(true);
}

tk_signal_ends_at_once::tk_signal_ends_at_once() noexcept
{
    g_at_once_sections.fetch_add(1);
    // A signal recorded before the section began has no later check to
    // meet.
    if (g_stop_signal.load() != 0)
        end_at_once();
}

tk_signal_ends_at_once::~tk_signal_ends_at_once()
{
    g_at_once_sections.fetch_sub(1);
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
    tk_ignore_file_size_signal();
    tk_catch_stop_signals();
    const int status = run_agent_body(reporter, body, exceptions);
    // A stop that came once the result was in place changes nothing on
    // disk: the status tells what is there.
    const int stopped_by = tk_agent_stop_signal();
    if (stopped_by == 0 || g_result_placed.load())
        return status;
    return tk_agent_signal_status(stopped_by);
}
