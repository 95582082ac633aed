// The frame of every console agent's entry point, in the toolkit's part:
// the command line read through a table of options with their actions,
// and the guarded body with its error handler and its policy for the
// exceptions that reach it.
//
// An agent's main, in order: its own objects (a logger, the convertor),
// then tk_run_agent, which constructs the error handler over the given
// reporter and runs the body:
//
//   tk_read_agent_command_line   count limits, then the options in
//                                command-line order; the usage text as a
//                                fatal message when either fails
//   the agent's checks and run   (pdf_run_agent for the PDF agents)
//
// Where the agent ends, the reporter raises tk_exit_request; tk_run_agent
// returns its status, so main returns it with every object's destructor
// run on the way.
#pragma once

#include "tk_errh.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// What an option does with the text after its prefix (empty for a switch).
using tk_option_action = std::function<void(const std::string& value)>;

// One row of an agent's option table. An argument takes the first row
// whose prefix starts it (tk_cmdli); one that matches none is a free
// argument and makes the command line invalid.
struct tk_agent_option {
    int id;
    const char* prefix;
    tk_option_action apply;
};

struct tk_agent_command_line {
    std::string usage;
    // Argument counts allowed, the program name included; the count is
    // tested before anything is parsed.
    int min_arguments = 2;
    int max_arguments = 0;
    std::vector<tk_agent_option> options;  // in table order
};

// How the entry point reports a tk_exception that reaches it.
enum class tk_agent_exceptions {
    by_level,  // through the error handler, the caller unable to continue
    as_fatal,  // its text as a fatal message (the error stream, -1)
};

// The action that keeps the value in target.
tk_option_action tk_store_value(std::string& target);
// The action of a help option: the usage text as a fatal message.
tk_option_action tk_show_usage(const std::string& usage);

// Traces "parse_cmd_line" and every argument, the program name included,
// as "parameter #%d: %s"; the value of a password option is masked.
void tk_trace_arguments(int argc, const char* const* argv);

// Traces the arguments and applies the option of each, in command-line
// order; an action may throw, which leaves at once. Returns false when a
// free argument was met.
bool tk_parse_agent_options(int argc, const char* const* argv, const std::vector<tk_agent_option>& options);

// The count test, then the options; the usage text through
// exit_with_message when either fails.
void tk_read_agent_command_line(int argc, const char* const* argv, const tk_agent_command_line& line);

// The signal (SIGINT, SIGTERM, SIGHUP) that asked the agent to stop, 0
// while none did. Every tk_runnable's stop request includes it, so a run
// stops inside the page it is on (the drawing and the layout's long loops
// ask it); writers that keep no run (the page-set files) ask it themselves
// before they replace anything. Asking is the run's stop check: after a
// stop, each one gives the run its grace anew (tk_catch_stop_signals).
int tk_agent_stop_signal() noexcept;
// The exit status of an agent stopped by a signal: 128 and its number.
int tk_agent_signal_status(int signal_number) noexcept;
// How long a run may go on after the first stop signal without meeting a
// stop check before it ends as a second signal ends it: the PDF library can
// be stuck inside one call (a stream that inflates for minutes, a loop in a
// damaged document) where no check comes. Each check that sees the stop
// starts the grace again, so a run that winds down by itself is left to.
inline constexpr unsigned tk_agent_stop_grace_seconds = 2;

// Catches SIGINT, SIGTERM and SIGHUP. The first one is only recorded, and
// the run winds down by itself; a second one ends the agent at once: the
// handler removes every name of tk_agent_temporaries() and exits with the
// first signal's status (0 once the agent's result is in place,
// tk_agent_commit). A run that meets no stop check for the grace after the
// first signal (the PDF library stuck inside one call) is ended the same
// way, by SIGALRM, which the agents use for nothing else.
void tk_catch_stop_signals();

// Ignores SIGXFSZ, so that a write past a file-size limit (RLIMIT_FSIZE)
// fails with EFBIG, as a write to a full disk fails, and the run fails as
// any failed write makes it fail: its temporary files removed, the earlier
// files kept. Left at its default, the signal would end the agent where
// it stands, its temporary files left behind.
void tk_ignore_file_size_signal();

// The names of the temporary files a process made in named places (beside
// a destination, in a destination folder), for a handler that must remove
// them in a hurry: the agent's second stop signal.
//
// Normal code registers a name once it created the file, and forgets it
// once the file was renamed into place or removed. The signal handler
// walks the names with remove_all(), which takes no lock and allocates
// nothing: the names sit in fixed blocks of slots, each slot an atomic
// pointer to a copy of a name that normal code made before publishing it.
// Blocks are only ever appended (a full registry gets a new block, linked
// with an atomic pointer) and live as long as the registry. A forgotten
// slot turns empty and is reused by the next registration, by normal code
// only; the handler never writes a slot. A name forgotten while a walk is
// under way on another thread is left allocated, as the walk may still be
// reading it (the process is ending anyway).
class tk_temporary_registry {
public:
    tk_temporary_registry() = default;
    ~tk_temporary_registry();
    tk_temporary_registry(const tk_temporary_registry&) = delete;
    tk_temporary_registry& operator=(const tk_temporary_registry&) = delete;

    // Registers the path of a temporary file; false (nothing registered)
    // when no memory was left for it. A path is registered once.
    bool add(const std::string& path) noexcept;
    // Forgets a registered path (nothing when it is not registered).
    void forget(const std::string& path) noexcept;
    // Removes every registered file from the disk; async-signal-safe.
    // The names stay registered.
    void remove_all() noexcept;
    // Removes every registered folder that is empty, a folder inside
    // another first whatever their order; async-signal-safe.
    void remove_empty_folders() noexcept;

    // The paths registered, in slot order (tests).
    std::vector<std::string> paths() const;
    // Slots made so far, used or free (tests).
    std::size_t slot_count() const noexcept;

    static constexpr std::size_t kSlotsPerBlock = 64;

private:
    struct block {
        std::atomic<char*> names[kSlotsPerBlock] = {};
        std::atomic<block*> next{nullptr};
    };
    // Places the copy in a free slot, appending a block when none is.
    bool publish(char* copy) noexcept;

    block first_;
    std::atomic<bool> removing_{false};
};

// The registry of the process's temporary files, the one the agent's
// second stop signal empties from the disk.
tk_temporary_registry& tk_agent_temporaries() noexcept;
// The folders the agent made for its destination: after the temporary
// files, the second stop signal removes those left empty.
tk_temporary_registry& tk_agent_created_folders() noexcept;

// While one lives, the calling thread takes no stop signal (nor the end of
// the grace after one): one that comes waits until the hold ends. Code
// that makes a temporary file and registers it, or renames or removes one
// and forgets it, holds the signals for those few calls, so that a second
// signal's handler never meets a file made but not registered yet, nor
// removes a name that another run may take once it is free. (The agents
// make their files on one thread, the one the signals go to.)
class tk_stop_signals_held {
public:
    tk_stop_signals_held() noexcept;
    ~tk_stop_signals_held();
    tk_stop_signals_held(const tk_stop_signals_held&) = delete;
    tk_stop_signals_held& operator=(const tk_stop_signals_held&) = delete;

private:
    sigset_t previous_;
};

// The commit of an agent's result: the rename of its destination into
// place, or the placing of a set of files. While one lives the stop
// signals are held, as tk_stop_signals_held holds them.
//
//   tk_agent_commit commit;
//   if (commit.stopped())   a stop came before the commit: nothing is put
//                           in place, the agent ends with the stop's status
//   ... the result takes its place ...
//   commit.placed();        from here on the agent's status tells that the
//                           result is in place: 0 (or the status of an error
//                           reported later), whatever stop signal comes
//
// A stop signal that comes while the commit runs waits for its end and is
// then recorded as any first signal is: the run winds down, and its status
// is 0 when the commit placed the result, the signal's status otherwise.
//
// In builds with test hooks (TESSALY_TEST_HOOKS), the environment variable
// TESSALY_TEST_STOP, read when the agent starts, makes the agent send
// itself SIGTERM at its commit: "before_commit" as the commit begins,
// before it looks for a stop; "in_commit" once it has looked, while the
// signals are held. Any other value does nothing.
class tk_agent_commit {
public:
    tk_agent_commit() noexcept;
    ~tk_agent_commit();
    tk_agent_commit(const tk_agent_commit&) = delete;
    tk_agent_commit& operator=(const tk_agent_commit&) = delete;

    // A stop signal came before the commit began.
    bool stopped() const noexcept { return stopped_; }
    // The result is in place.
    void placed() noexcept;

private:
    sigset_t previous_;
    bool stopped_ = false;
};

// While one lives, a stop signal ends the agent at once, as a second one
// does (its temporary files removed, the first signal's status): for work
// of the PDF library that no stop request reaches and after which nothing
// of the run is kept. A stop signal already recorded ends it on
// construction. Nothing happens outside an agent (no handler caught the
// signal). Sections nest.
class tk_signal_ends_at_once {
public:
    tk_signal_ends_at_once() noexcept;
    ~tk_signal_ends_at_once();
    tk_signal_ends_at_once(const tk_signal_ends_at_once&) = delete;
    tk_signal_ends_at_once& operator=(const tk_signal_ends_at_once&) = delete;
};

// Constructs the error handler over the reporter (after the caller's own
// objects) and runs the body. A tk_exception goes by the policy, any other
// standard exception is a fatal message with its text. Returns 0 after a
// normal end (also after a level-0 report), else the status the reporter
// ended the agent with; after a stop signal (tk_catch_stop_signals, on
// at the start, with tk_ignore_file_size_signal), the signal's status,
// unless the agent's result was put in place (tk_agent_commit).
int tk_run_agent(tk_reporter& reporter, const std::function<void()>& body,
                 tk_agent_exceptions exceptions = tk_agent_exceptions::by_level);
