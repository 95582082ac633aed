#include "pdf_stage.h"

#include "pdf_ofile.h"
#include "pdf_run.h"
#include "tk_agent.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <algorithm>
#include <cerrno>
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
// cannot be locked is written without it.
class folder_lock {
public:
    explicit folder_lock(int folder) : folder_(folder)
    {
        int locked;
        do
            locked = ::flock(folder_, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0)
            tk_trace(1, "Cannot lock the folder: %s", std::strerror(errno));
    }
    ~folder_lock() { ::flock(folder_, LOCK_UN); }
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

private:
    int folder_;
};

}  // namespace

pdf_stage::pdf_stage(std::string folder, std::vector<pdf_placed_file>* placed)
    : folder_(std::move(folder)), placed_(placed)
{
}

pdf_stage::~pdf_stage()
{
    discard();
    if (folder_fd_ >= 0)
        ::close(folder_fd_);
}

std::string pdf_stage::temporary_name(const std::string& name, int attempt)
{
    return name + ".stage~" + std::to_string(attempt);
}

std::string pdf_stage::shown(const std::string& name) const
{
    return (std::filesystem::path(folder_) / name).string();
}

pdf_stage::staged* pdf_stage::find(const std::string& name)
{
    for (staged& file : files_)
        if (file.name == name)
            return &file;
    return nullptr;
}

int pdf_stage::open_folder()
{
    if (folder_fd_ < 0) {
        folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_fd_ < 0)
            tk_trace(1, "Cannot open the folder %s: %s", folder_.c_str(), std::strerror(errno));
    }
    return folder_fd_;
}

bool pdf_stage::release_descriptors()
{
    bool released = false;
    for (staged& file : files_) {
        if (file.finished && file.stream == nullptr && file.descriptor >= 0) {
            ::close(file.descriptor);
            file.descriptor = -1;
            released = true;
        }
    }
    return released;
}

pdf_stage::staged* pdf_stage::create(const std::string& name, bool last)
{
    const int folder = open_folder();
    if (folder < 0)
        return nullptr;
    struct stat old {};
    if (::fstatat(folder, name.c_str(), &old, 0) == 0 &&
        (S_ISDIR(old.st_mode) || ::faccessat(folder, name.c_str(), W_OK, 0) != 0)) {
        // errno tells the caller's message why: a folder, or what the
        // access test said.
        if (S_ISDIR(old.st_mode))
            errno = EISDIR;
        tk_trace(1, "Cannot replace %s", shown(name).c_str());
        return nullptr;
    }
    const tk_stop_signals_held held;  // made and registered as one step
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string temporary = temporary_name(name, attempt);
        int descriptor = pdf_create_exclusive(folder, temporary, kNewFileMode);
        if (descriptor < 0 && (errno == EMFILE || errno == ENFILE) && release_descriptors())
            descriptor = pdf_create_exclusive(folder, temporary, kNewFileMode);
        if (descriptor >= 0) {
            const std::optional<pdf_file_id> id = pdf_descriptor_id(descriptor);
            if (!id) {
                const int cause = errno;
                ::close(descriptor);
                ::unlinkat(folder, temporary.c_str(), 0);
                errno = cause;
                return nullptr;
            }
            // A second stop signal removes it even when nothing unwinds.
            tk_agent_temporaries().add(shown(temporary));
            files_.push_back({name, temporary, *id, descriptor, nullptr, 0, last, false});
            return &files_.back();
        }
        if (errno != EEXIST) {
            tk_trace(1, "Cannot create %s: %s", shown(temporary).c_str(), std::strerror(errno));
            return nullptr;
        }
    }
    tk_trace(1, "No temporary file for %s in %s", name.c_str(), folder_.c_str());
    errno = EEXIST;
    return nullptr;
}

int pdf_stage::descriptor(const std::string& name, bool last)
{
    staged* file = find(name);
    if (file == nullptr)
        file = create(name, last);
    if (file == nullptr)
        return -1;
    if (file->descriptor < 0) {
        // Its writing was done and its descriptor released.
        errno = EBADF;
        return -1;
    }
    return file->descriptor;
}

std::FILE* pdf_stage::stream(const std::string& name, bool last)
{
    const int own = descriptor(name, last);
    if (own < 0)
        return nullptr;
    staged& file = *find(name);
    if (file.stream != nullptr)
        return file.stream;
    // A stream over a copy of the descriptor: closing it leaves the
    // stage's own, which the commit checks the name against.
    int copy = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 && (errno == EMFILE || errno == ENFILE) && release_descriptors())
        copy = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    file.stream = ::fdopen(copy, "wb");
    if (file.stream == nullptr) {
        const int cause = errno;
        ::close(copy);
        errno = cause;
    }
    return file.stream;
}

bool pdf_stage::close_stream(staged& file)
{
    if (file.stream == nullptr) {
        errno = file.write_error;
        return file.write_error == 0;
    }
    // A stream whose earlier write failed is flushed once more: the write
    // fails again and gives the system's cause, which the failed call's
    // caller may not have kept.
    const bool failed_before = std::ferror(file.stream) != 0;
    errno = 0;
    int error = 0;
    if (std::fflush(file.stream) != 0)
        error = errno != 0 ? errno : EIO;
    if (std::fclose(file.stream) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    if (failed_before && error == 0)
        error = EIO;
    file.stream = nullptr;
    file.write_error = error;
    errno = error;
    return error == 0;
}

bool pdf_stage::finish(const std::string& name)
{
    staged* file = find(name);
    if (file == nullptr) {
        errno = ENOENT;
        return false;
    }
    file->finished = true;
    return close_stream(*file);
}

void pdf_stage::place_if_new(const std::string& name)
{
    staged* file = find(name);
    if (file == nullptr || open_folder() < 0)
        return;
    file->finished = true;
    if (!close_stream(*file))
        throw tk_exception(pdf_destination_message(kCannotWriteDestination,
                                                   pdf_file_failure(shown(name), errno)),
                           tk_level::error);
    // A name that exists, or appears meanwhile, keeps its file and this
    // one waits for the commit.
    const tk_stop_signals_held held;  // put in place and forgotten as one step
    pdf_placement placement;
    const place_result result = placement.place_if_free(folder_fd_, file->temporary, name, file->id);
    if (result == place_result::not_the_runs)
        fail_commit(name, kReplacedMeanwhile);
    if (result != place_result::placed)
        return;
    placement.settle();
    tk_agent_temporaries().forget(shown(file->temporary));
    if (placed_ != nullptr)
        placed_->push_back({name, file->id.device, file->id.inode});
    if (file->descriptor >= 0)
        ::close(file->descriptor);
    files_.erase(files_.begin() + (file - files_.data()));
}

void pdf_stage::set_mode_of_replaced(staged& file)
{
    struct stat old {};
    if (::fstatat(folder_fd_, file.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode))
        return;
    const int descriptor =
        file.descriptor >= 0 ? file.descriptor : pdf_open_if_holds(folder_fd_, file.temporary, file.id);
    if (descriptor < 0)
        return;  // the placing itself tells what is wrong
    ::fchmod(descriptor, old.st_mode & kPermissionBits);
    if (descriptor != file.descriptor)
        ::close(descriptor);
}

void pdf_stage::fail_commit(const std::string& name, const std::string& cause)
{
    tk_trace(1, "Cannot put %s in place: %s", shown(name).c_str(), cause.c_str());
    discard();
    throw tk_exception(pdf_destination_message(kCannotWriteDestination, shown(name) + ": " + cause),
                       tk_level::error);
}

void pdf_stage::commit()
{
    tk_trace(2, "pdf_stage::commit(%d)", static_cast<int>(files_.size()));
    // The stop signals wait while the commit runs: it is never left half
    // done, and the replaced files it keeps under temporary names
    // meanwhile are never taken for temporaries.
    tk_agent_commit commit;
    if (commit.stopped()) {
        // The agent is ending at a signal: nothing changes.
        discard();
        throw tk_final_exception();
    }
    if (files_.empty()) {
        // Every file took its name as its page was done.
        commit.placed();
        return;
    }
    if (open_folder() < 0)
        fail_commit(".", std::strerror(errno));
    const folder_lock lock(folder_fd_);

    // Every file written whole and still the run's before anything moves.
    for (staged& file : files_) {
        if (!close_stream(file))
            fail_commit(file.name, std::strerror(errno));
        if (!pdf_name_holds(folder_fd_, file.temporary, file.id))
            fail_commit(file.name, kReplacedMeanwhile);
    }

    // In the order staged, those staged last at the end.
    std::stable_partition(files_.begin(), files_.end(), [](const staged& file) { return !file.last; });
    std::vector<pdf_placement> done;
    done.reserve(files_.size());
    for (staged& file : files_) {
        set_mode_of_replaced(file);
        pdf_placement placement;
        place_result result = place_result::failed;
        if (before_placing && !before_placing(file.name))
            errno = EIO;
        else
            result = placement.place(folder_fd_, file.temporary, file.name, file.id);
        if (result != place_result::placed) {
            const std::string cause = result == place_result::not_the_runs ? kReplacedMeanwhile : std::strerror(errno);
            // The files already in place go back, the last first.
            for (auto undone = done.rbegin(); undone != done.rend(); ++undone)
                undone->undo();
            fail_commit(file.name, cause);
        }
        done.push_back(std::move(placement));
    }

    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (placed_ != nullptr && done[i].name_was_new())
            placed_->push_back({files_[i].name, files_[i].id.device, files_[i].id.inode});
        done[i].settle();
        tk_agent_temporaries().forget(shown(files_[i].temporary));
        if (files_[i].descriptor >= 0)
            ::close(files_[i].descriptor);
    }
    files_.clear();
    commit.placed();
}

void pdf_stage::discard() noexcept
{
    const tk_stop_signals_held held;  // removed and forgotten as one step each
    for (staged& file : files_) {
        if (file.stream != nullptr)
            std::fclose(file.stream);
        if (file.descriptor >= 0)
            ::close(file.descriptor);
        if (folder_fd_ >= 0)
            ::unlinkat(folder_fd_, file.temporary.c_str(), 0);
        tk_agent_temporaries().forget(shown(file.temporary));
    }
    files_.clear();
}

}  // namespace pdfr
