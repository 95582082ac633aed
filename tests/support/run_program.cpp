#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <spawn.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace test_support {

namespace {

// Strings as exec takes them: pointers to each, then a null pointer.
class exec_list {
public:
    explicit exec_list(std::vector<std::string> strings) : strings_(std::move(strings))
    {
        for (std::string& s : strings_)
            pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    // The pointers point into this object's strings.
    exec_list(const exec_list&) = delete;
    exec_list& operator=(const exec_list&) = delete;
    char* const* data() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// A program's arguments, the program first.
exec_list child_arguments(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> strings = {program};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    return exec_list(std::move(strings));
}

// The test's own environment (the sanitizers' options among it) with
// `variables` set or replaced.
exec_list child_environment(const environment& variables)
{
    std::vector<std::string> settings;
    for (const auto& [name, value] : variables)
        settings.push_back(name + "=" + value);
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string_view variable(*v);
        const bool replaced = std::any_of(variables.begin(), variables.end(), [&](const auto& set) {
            return variable.size() > set.first.size() && variable.starts_with(set.first) &&
                   variable[set.first.size()] == '=';
        });
        if (!replaced)
            settings.emplace_back(variable);
    }
    return exec_list(std::move(settings));
}

// In the child, before the program starts: its folder, its file-size
// limit (an ignored signal stays ignored across exec, and one at its
// default stays at its default) and its processor time.
void apply_in_child(const run_options& options)
{
    if (options.working_folder && chdir(options.working_folder->c_str()) != 0)
        _exit(127);
    if (options.file_size_limit) {
        std::signal(SIGXFSZ, options.file_size_signal == run_options::size_signal::ignored ? SIG_IGN : SIG_DFL);
        const rlimit limit{*options.file_size_limit, *options.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(127);
    }
    if (options.cpu_seconds_limit) {
        const rlimit limit{*options.cpu_seconds_limit, *options.cpu_seconds_limit};
        if (setrlimit(RLIMIT_CPU, &limit) != 0)
            _exit(127);
    }
}

}  // namespace

program_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const environment& variables)
{
    return run_program(program, arguments, run_options{.variables = variables});
}

program_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const run_options& options)
{
    // Everything the child needs is made here: the test may run programs
    // from several threads, and a child of a process with threads may only
    // make system calls until it starts the program (a lock another thread
    // held at the fork, such as the allocator's, stays held in the child).
    exec_list argv = child_arguments(program, arguments);
    exec_list envp = child_environment(options.variables);
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // dup2 leaves the copies open across exec; the pipes themselves
        // close there, here and in any other child.
        if (dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0)
            _exit(127);
        const int null_in = open("/dev/null", O_RDONLY);
        if (null_in < 0 || dup2(null_in, 0) < 0)
            _exit(127);
        apply_in_child(options);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    program_result result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_streams = 2;
    while (open_streams > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_streams;
            } else {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

int start_program(const std::string& program, const std::vector<std::string>& arguments,
                  const environment& variables, const std::filesystem::path& out, const std::filesystem::path& err)
{
    exec_list argv = child_arguments(program, arguments);
    exec_list envp = child_environment(variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err == out)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program << ": " << std::strerror(spawned);
    return spawned == 0 ? pid : -1;
}

}  // namespace test_support
