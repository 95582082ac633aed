#include "pdf_ofile.h"

#include "tk_agent.h"
#include "tk_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pdfr {

const char kTemporarySuffix[] = ".part~";

namespace {

// Links followed before a chain counts as a loop (the system's own limit).
constexpr int kMaxLinks = 40;
constexpr mode_t kNewFileMode = 0666;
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
    // mkstemp opens with O_CREAT | O_EXCL: nothing planted at the name,
    // a link least of all, is ever opened.
    std::string name = target_ + kTemporarySuffix + "XXXXXX";
    const tk_stop_signals_held held;  // made and registered as one step
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        fail(target_, errno);
        done_ = true;
        return;
    }
    temporary_ = std::move(name);
    // A second stop signal removes it even when nothing unwinds.
    tk_agent_temporaries().add(temporary_);
}

pdf_replacement::~pdf_replacement()
{
    discard();
}

int pdf_replacement::release_descriptor()
{
    return std::exchange(fd_, -1);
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
    const tk_stop_signals_held held;  // renamed or removed, and forgotten, as one step
    if (tk_agent_stop_signal() != 0) {
        // The agent is ending at a signal: nothing changes on disk.
        fail(target_, EINTR);
        discard();
        return false;
    }
    // The new file keeps what the old one allowed, or gets a new file's
    // usual mode.
    struct stat old {};
    const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & kPermissionBits)
                                                            : (kNewFileMode & ~current_umask());
    const bool moded = fd_ >= 0 ? ::fchmod(fd_, mode) == 0 : ::chmod(temporary_.c_str(), mode) == 0;
    if (!moded)
        fail(target_, errno);
    else if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(target_, errno);
    else
        committed_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    done_ = true;
    if (!committed_) {
        tk_trace(1, "Cannot replace %s", target_.c_str());
        std::remove(temporary_.c_str());
    }
    tk_agent_temporaries().forget(temporary_);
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
    std::remove(temporary_.c_str());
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
    file_ = ::fdopen(replacement_->descriptor(), "wb");
    if (file_ == nullptr) {
        fail(destination_, errno);
        done_ = true;
        replacement_->discard();
        return;
    }
    replacement_->release_descriptor();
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
