#include "pdf_stage.h"

#include "pdf_run.h"
#include "tk_agent.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pdfr {

namespace {

constexpr mode_t kNewFileMode = 0666;       // less the process's umask, as fopen gives
constexpr mode_t kPermissionBits = 07777;

// An exclusive lock on the folder for as long as it lives; a folder that
// cannot be opened or locked is written without it.
class folder_lock {
public:
    explicit folder_lock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ < 0)
            return;
        int locked;
        do
            locked = ::flock(fd_, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0)
            tk_trace(1, "Cannot lock %s: %s", folder.c_str(), std::strerror(errno));
    }
    ~folder_lock()
    {
        if (fd_ >= 0)
            ::close(fd_);  // releases the lock
    }
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

private:
    int fd_;
};

}  // namespace

pdf_stage::pdf_stage(std::string folder, std::vector<pdf_placed_file>* placed)
    : folder_(std::move(folder)), placed_(placed)
{
}

pdf_stage::~pdf_stage()
{
    discard();
}

std::string pdf_stage::temporary_name(const std::string& name, int attempt)
{
    return name + ".stage~" + std::to_string(attempt);
}

pdf_stage::staged* pdf_stage::find(const std::string& name)
{
    for (staged& file : files_)
        if (file.name == name)
            return &file;
    return nullptr;
}

std::string pdf_stage::stage(const std::string& name, bool last)
{
    if (const staged* known = find(name))
        return known->temporary;
    const std::string target = (std::filesystem::path(folder_) / name).string();
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && (S_ISDIR(old.st_mode) || ::access(target.c_str(), W_OK) != 0)) {
        // errno tells the caller's message why: a folder, or what access() said.
        if (S_ISDIR(old.st_mode))
            errno = EISDIR;
        tk_trace(1, "Cannot replace %s", target.c_str());
        return {};
    }
    const tk_stop_signals_held held;  // made and registered as one step
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string path = (std::filesystem::path(folder_) / temporary_name(name, attempt)).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (fd >= 0) {
            ::close(fd);
            // A second stop signal removes it even when nothing unwinds.
            tk_agent_temporaries().add(path);
            files_.push_back({name, path, last});
            return path;
        }
        if (errno != EEXIST) {
            tk_trace(1, "Cannot create %s: %s", path.c_str(), std::strerror(errno));
            break;
        }
    }
    const int cause = errno;
    tk_trace(1, "No temporary file for %s in %s", name.c_str(), folder_.c_str());
    errno = cause;
    return {};
}

void pdf_stage::place_if_new(const std::string& name)
{
    staged* file = find(name);
    if (file == nullptr)
        return;
    // Neither link() nor a rename without replacing (for the file systems
    // without hard links) replaces anything: a name that exists, or
    // appears meanwhile, keeps its file and this one waits for the commit.
    const std::string path = (std::filesystem::path(folder_) / name).string();
    const tk_stop_signals_held held;  // put in place and forgotten as one step
    if (::link(file->temporary.c_str(), path.c_str()) == 0)
        ::unlink(file->temporary.c_str());
    else if (errno == EEXIST ||
             ::renameat2(AT_FDCWD, file->temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0)
        return;
    struct stat placed {};
    if (placed_ != nullptr && ::lstat(path.c_str(), &placed) == 0)
        placed_->push_back({name, placed.st_dev, placed.st_ino});
    tk_agent_temporaries().forget(file->temporary);
    files_.erase(files_.begin() + (file - files_.data()));
}

void pdf_stage::put_in_place(const staged& file)
{
    const std::string path = (std::filesystem::path(folder_) / file.name).string();
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(file.temporary.c_str(), old.st_mode & kPermissionBits);
    const tk_stop_signals_held held;  // put in place and forgotten as one step
    if (std::rename(file.temporary.c_str(), path.c_str()) != 0) {
        tk_trace(1, "Cannot rename %s to %s: %s", file.temporary.c_str(), path.c_str(), std::strerror(errno));
        throw tk_exception(kCannotWriteDestination, tk_level::error);
    }
    tk_agent_temporaries().forget(file.temporary);
}

void pdf_stage::commit()
{
    tk_trace(2, "pdf_stage::commit(%d)", static_cast<int>(files_.size()));
    const folder_lock lock(folder_);
    for (const bool last : {false, true}) {
        for (auto file = files_.begin(); file != files_.end();) {
            if (file->last != last) {
                ++file;
                continue;
            }
            put_in_place(*file);
            file = files_.erase(file);
        }
    }
}

void pdf_stage::discard() noexcept
{
    const tk_stop_signals_held held;  // removed and forgotten as one step each
    for (const staged& file : files_) {
        ::unlink(file.temporary.c_str());
        tk_agent_temporaries().forget(file.temporary);
    }
    files_.clear();
}

}  // namespace pdfr
