// Runs one of our programs the way a script would and collects its exit
// status and both streams.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct program_result {
    int status = -1;  // exit status as the shell sees it (-1 ends as 255)
    std::string out;
    std::string err;
};

// Variables set (or replaced) in the program's environment.
using environment = std::vector<std::pair<std::string, std::string>>;

// How the program is started, beyond its arguments.
struct run_options {
    environment variables = {};
    // The folder the program starts in; the test's own when absent.
    std::optional<std::filesystem::path> working_folder = std::nullopt;
    // The largest file the program may write (RLIMIT_FSIZE), in bytes.
    std::optional<std::uint64_t> file_size_limit = std::nullopt;
    // What SIGXFSZ does in the program as it starts under that limit:
    // ignored, as a script that traps it leaves it (a write past the limit
    // fails with EFBIG as on a full disk), or at its default, as a shell or
    // a service manager leaves it (the signal ends a program that does not
    // ignore it itself).
    enum class size_signal { ignored, at_default };
    size_signal file_size_signal = size_signal::ignored;
    // The processor time the program may use (RLIMIT_CPU), in seconds: past
    // it the program is ended by SIGXCPU. Unlike a clock, it does not run
    // faster on a busy machine.
    std::optional<unsigned> cpu_seconds_limit = std::nullopt;
};

program_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const environment& variables = {});
program_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const run_options& options);

// Starts the program without waiting for it (to signal it or act on its
// files while it runs): the test's own environment (the sanitizers'
// options among it) with `variables` set, its standard output written to
// `out` and its error stream to `err` (the same file for both when they
// are the same path). The process id; -1 (and a test failure) when it
// cannot start.
int start_program(const std::string& program, const std::vector<std::string>& arguments,
                  const environment& variables, const std::filesystem::path& out, const std::filesystem::path& err);

}  // namespace test_support
