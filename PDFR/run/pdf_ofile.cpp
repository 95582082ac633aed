#include "pdf_ofile.h"

#include "tk_agent.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pdfr {

const char kTemporarySuffix[] = ".part~";

namespace {

// Links followed before a chain counts as a loop (the system's own limit).
constexpr int kMaxLinks = 40;
constexpr mode_t kNewFileMode = 0666;
// The temporary file's mode until the commit gives it its own (as mkstemp
// makes them).
constexpr mode_t kTemporaryMode = 0600;
// The random part of a temporary file's name.
constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kRandomCharacters = 6;
constexpr int kNameAttempts = 100;
// The read, write and execute bits of owner, group and others: a new
// document takes no set-id or sticky bit from the file it replaces.
constexpr mode_t kPermissionBits = 0777;

// The process's umask, read without changing it (other threads may be
// creating files).
mode_t current_umask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1);
}

}  // namespace

bool pdf_writes_in_place(const std::string& destination)
{
    struct stat info {};
    return ::stat(destination.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::string pdf_link_target(const std::string& path)
{
    std::string current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size())
            return current;
        link.resize(static_cast<std::size_t>(length));
        current = link.front() == '/' ? link : folder_of(current) + link;
    }
    return current;
}

std::string pdf_file_failure(const std::string& path, int error)
{
    return path + ": " + std::strerror(error);
}

pdf_replacement::pdf_replacement(const std::string& destination) : target_(pdf_link_target(destination))
{
    const std::string folder = folder_of(target_);
    target_name_ = target_.substr(folder.size());
    folder_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        fail(target_, errno);
        done_ = true;
        return;
    }
    // Created exclusively under an unpredictable name: nothing planted at
    // the name, a link least of all, is ever opened.
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kNameCharacters - 2);
    const tk_stop_signals_held held;  // made and registered as one step
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        std::string name = target_name_ + kTemporarySuffix;
        for (int i = 0; i < kRandomCharacters; ++i)
            name += kNameCharacters[pick(random)];
        fd_ = pdf_create_exclusive(folder_, name, kTemporaryMode);
        if (fd_ >= 0)
            temporary_name_ = std::move(name);
        else if (errno != EEXIST)
            break;
    }
    const std::optional<pdf_file_id> id = pdf_descriptor_id(fd_);
    if (!id) {
        fail(target_, errno != 0 ? errno : EEXIST);
        discard();
        return;
    }
    id_ = *id;
    temporary_ = folder + temporary_name_;
    // A second stop signal removes it even when nothing unwinds.
    tk_agent_temporaries().add(temporary_);
}

pdf_replacement::~pdf_replacement()
{
    discard();
    if (folder_ >= 0)
        ::close(folder_);
}

void pdf_replacement::fail(const std::string& path, int error)
{
    if (failure_.empty())
        failure_ = pdf_file_failure(path, error);
}

bool pdf_replacement::commit()
{
    if (done_)
        return committed_;
    // Put in place or removed, and forgotten, as one step.
    tk_agent_commit commit;
    if (commit.stopped()) {
        // The agent is ending at a signal: nothing changes on disk, and
        // nothing is told.
        discard();
        throw tk_final_exception();
    }
    // The new file keeps what the old one allowed, or gets a new file's
    // usual mode.
    struct stat old {};
    const mode_t mode = ::fstatat(folder_, target_name_.c_str(), &old, 0) == 0
                            ? (old.st_mode & kPermissionBits)
                            : (kNewFileMode & ~current_umask());
    if (::fchmod(fd_, mode) != 0) {
        fail(target_, errno);
    } else if (before_placing && !before_placing()) {
        fail(target_, EIO);
    } else {
        pdf_placement placement;
        const place_result placed = placement.place(folder_, temporary_name_, target_name_, id_);
        if (placed == place_result::placed) {
            placement.settle();
            committed_ = true;
            commit.placed();
        } else if (placed == place_result::not_the_runs) {
            if (failure_.empty())
                failure_ = target_ + ": " + kReplacedMeanwhile;
        } else {
            fail(target_, errno);
        }
    }
    if (!committed_)
        tk_trace(1, "Cannot replace %s", target_.c_str());
    else
        temporary_name_.clear();  // it is the target now
    discard();
    return committed_;
}

void pdf_replacement::discard()
{
    if (done_)
        return;
    const tk_stop_signals_held held;  // removed and forgotten as one step
    done_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_name_.empty())
        ::unlinkat(folder_, temporary_name_.c_str(), 0);
    if (!temporary_.empty())
        tk_agent_temporaries().forget(temporary_);
}

pdf_output_file::pdf_output_file(std::string destination) : destination_(std::move(destination))
{
    // What could not be opened for writing in place is not replaced
    // either: a folder, a file that may not be written.
    struct stat info {};
    if (::stat(destination_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        fail(destination_, EISDIR);
        done_ = true;
        return;
    }
    if (::stat(destination_.c_str(), &info) == 0 && ::access(destination_.c_str(), W_OK) != 0) {
        fail(destination_, errno);
        done_ = true;
        return;
    }
    if (pdf_writes_in_place(destination_)) {
        file_ = std::fopen(destination_.c_str(), "wb");
        if (file_ == nullptr)
            fail(destination_, errno);
        return;
    }
    replacement_ = std::make_unique<pdf_replacement>(destination_);
    if (!replacement_->is_open()) {
        failure_ = replacement_->failure();
        tk_trace(1, "Cannot create %s", failure_.c_str());
        done_ = true;
        return;
    }
    // A stream over a copy of the descriptor: the replacement keeps its
    // own to check the name against when it commits.
    const int copy = ::fcntl(replacement_->descriptor(), F_DUPFD_CLOEXEC, 0);
    file_ = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
    if (file_ == nullptr) {
        fail(destination_, errno);
        if (copy >= 0)
            ::close(copy);
        done_ = true;
        replacement_->discard();
        return;
    }
}

pdf_output_file::~pdf_output_file()
{
    discard();
}

void pdf_output_file::fail(const std::string& path, int error)
{
    if (failure_.empty())
        failure_ = pdf_file_failure(path, error);
}

void pdf_output_file::write(std::string_view bytes)
{
    if (file_ == nullptr || bytes.empty())
        return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() && write_error_ == 0) {
        write_error_ = errno != 0 ? errno : EIO;
        fail(destination_, write_error_);
    }
}

bool pdf_output_file::failed() const
{
    return file_ == nullptr || write_error_ != 0 || std::ferror(file_) != 0;
}

bool pdf_output_file::commit()
{
    if (done_)
        return committed_;
    if (file_ == nullptr) {
        done_ = true;
        return false;
    }
    // Told by the destination's name: the temporary one means nothing to
    // the user.
    const std::string& written = destination_;
    // A failed write was told when it happened.
    if (write_error_ == 0 && std::ferror(file_) != 0)
        fail(written, EIO);
    else if (write_error_ == 0 && std::fflush(file_) != 0)
        fail(written, errno);
    if (std::fclose(file_) != 0)
        fail(written, errno);
    file_ = nullptr;
    done_ = true;
    bool ok = failure_.empty();
    if (replacement_ != nullptr) {
        if (ok && !replacement_->commit()) {
            failure_ = replacement_->failure();
            ok = false;
        }
        replacement_->discard();
    }
    committed_ = ok;
    return ok;
}

void pdf_output_file::discard()
{
    if (done_)
        return;
    done_ = true;
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (replacement_ != nullptr)
        replacement_->discard();
}

}  // namespace pdfr
