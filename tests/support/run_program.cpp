#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <spawn.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace test_support {

namespace {

// In the child, before the program starts: its folder, its file-size
// limit (an ignored signal stays ignored across exec) and its processor
// time.
void apply_in_child(const run_options& options)
{
    if (options.working_folder && chdir(options.working_folder->c_str()) != 0)
        _exit(127);
    if (options.file_size_limit) {
        std::signal(SIGXFSZ, SIG_IGN);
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
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        const int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        for (const auto& [name, value] : options.variables)
            setenv(name.c_str(), value.c_str(), 1);
        apply_in_child(options);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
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
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> settings;
    for (const auto& [name, value] : variables)
        settings.push_back(name + "=" + value);
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string_view variable(*v);
        bool replaced = false;
        for (const auto& [name, value] : variables)
            replaced = replaced || (variable.starts_with(name) && variable.size() > name.size() &&
                                    variable[name.size()] == '=');
        if (!replaced)
            settings.emplace_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& v : settings)
        envp.push_back(v.data());
    envp.push_back(nullptr);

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
