/*
 * Answers file-system questions for the platform layer through thin POSIX wrappers. Environment
 * and password-database lookups name the home, documents and temporary folders, stat and access
 * test paths, and mkdir, getcwd and chdir act on folders. Calls that can fail hand back the errno
 * value (0 for success), alone or in an fs_result beside the text, while the yes-or-no tests fold
 * every failure into false. documents_folder builds on home_folder, join and is_folder.
 */
#include "plat_fs.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr size_t kFirstPathBuffer = 256;      // bytes; doubled until the text fits
constexpr size_t kPasswdBuffer = 16384;        // bytes for getpwuid_r's strings
// Any of the three write bits; when none is set, the write tests below answer false even where
// access() would let root write.
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFolderMode = 0777;        // less the umask

// Joins a folder and a name with one "/" between them.
std::string join(const std::string& folder, const std::string& name)
{
    // An empty folder yields the bare name, and a folder already ending in "/" gets no second one:
    // join("/home/u/", "Documents") gives "/home/u/Documents".
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string home_folder()
{
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    // Falls back to the entry of the real user id; a failed lookup, including one whose strings
    // overflow the fixed buffer (ERANGE), leaves home empty.
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(kPasswdBuffer);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr)
        home = found->pw_dir;
    return home;
}

fs_result module_path()
{
    // readlink does not say how long the link is: grow until it fits.
    for (size_t size = kFirstPathBuffer;; size *= 2) {
        std::vector<char> buffer(size);
        // readlink writes no terminating NUL, so only the returned length marks where the path
        // ends.
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {{}, errno};
        // A result that fills the whole buffer may have been cut, so the loop retries at twice the
        // size: a 300-byte path fails the 256-byte pass and fits at 512.
        if (static_cast<size_t>(length) < buffer.size())
            return {std::string(buffer.data(), static_cast<size_t>(length)), 0};
    }
}

fs_result documents_folder()
{
    std::string documents = environment("XDG_DOCUMENTS_DIR");
    if (!documents.empty())
        return {documents, 0};
    const std::string home = home_folder();
    if (home.empty())
        return {{}, ENOENT};
    documents = join(home, "Documents");
    // ~/Documents is used only when it already exists as a folder; otherwise the home folder
    // itself comes back, still as success.
    if (is_folder(documents))
        return {documents, 0};
    return {home, 0};
}

std::string temp_folder()
{
    const std::string folder = environment("TMPDIR");
    return folder.empty() ? std::string("/tmp") : folder;
}

fs_result create_temp_file(const std::string& folder, const std::string& prefix)
{
    std::string name = join(folder, prefix + "XXXXXX");
    // mkstemp replaces the six trailing X's in place, so the string's own writable buffer is
    // passed and then holds the final name.
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return {{}, errno};
    // Only the name is returned; the empty file stays on disk for the caller to reopen by path.
    close(fd);
    return {name, 0};
}

bool is_regular_file(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_enterable_folder(const std::string& path)
{
    return is_folder(path) && access(path.c_str(), X_OK) == 0;
}

bool is_writable_folder(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Creating entries needs both write and search permission, hence W_OK together with X_OK.
    return (st.st_mode & kAnyWrite) != 0 && access(path.c_str(), W_OK | X_OK) == 0;
}

bool can_open_file(const std::string& path, bool read_write)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Rejecting a file with no write bit here keeps root, for whom the open would succeed, from
    // seeing it as writable.
    if (read_write && (st.st_mode & kAnyWrite) == 0)
        return false;
    // O_NONBLOCK: should the name turn into a FIFO after the stat, the open
    // still returns at once.
    const int flags = (read_write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = open(path.c_str(), flags);
    if (fd < 0)
        return false;
    // Checking the opened descriptor again catches a name that was swapped for something else
    // between the stat and the open.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

int make_folder(const std::string& path)
{
    return mkdir(path.c_str(), kNewFolderMode) == 0 ? 0 : errno;
}

fs_result current_folder()
{
    for (size_t size = kFirstPathBuffer;; size *= 2) {
        std::vector<char> buffer(size);
        // getcwd fails with ERANGE when the buffer is too short; only that case doubles the size,
        // any other error ends the loop.
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return {std::string(buffer.data()), 0};
        if (errno != ERANGE)
            return {{}, errno};
    }
}

int change_folder(const std::string& path)
{
    return chdir(path.c_str()) == 0 ? 0 : errno;
}

} // namespace plat
