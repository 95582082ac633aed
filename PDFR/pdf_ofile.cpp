/*
 * The constructor chooses one of three paths: refuse the destination, write a device or pipe in
 * place, or write a temporary file named from the destination and the process id. commit flushes,
 * closes and renames that file. discard, also called by the destructor, removes an uncommitted
 * temporary file. done_ is shared by commit and discard, so whichever runs first decides and the
 * other then does nothing.
 */
#include "pdf_ofile.h"

#include "tk_trace.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::string pdf_temporary_path(const std::string& destination)
{
    // For example, "out.xlsx" in process 4123 becomes "out.xlsx.part~4123". The process id keeps
    // two processes writing the same destination from sharing one temporary file.
    return destination + ".part~" + std::to_string(static_cast<long>(::getpid()));
}

bool pdf_writes_in_place(const std::string& destination)
{
    struct stat info {};
    // A destination that does not exist fails stat, so it is not written in place and goes through
    // the temporary file.
    return ::stat(destination.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

pdf_output_file::pdf_output_file(std::string destination)
    : destination_(std::move(destination)), temporary_(pdf_temporary_path(destination_))
{
    // What could not be opened for writing in place is not replaced
    // either: a folder, a file that may not be written.
    struct stat info {};
    // A missing destination fails stat and passes this check. When the check refuses, file_ stays
    // null and done_ is set, so is_open is false, commit returns false, and discard touches no
    // file.
    if (::stat(destination_.c_str(), &info) == 0 &&
        (S_ISDIR(info.st_mode) || ::access(destination_.c_str(), W_OK) != 0)) {
        tk_trace(1, "Cannot write %s", destination_.c_str());
        done_ = true;
        return;
    }
    if (pdf_writes_in_place(destination_)) {
        in_place_ = true;
        temporary_.clear();
        file_ = std::fopen(destination_.c_str(), "wb");
        if (file_ == nullptr)
            tk_trace(1, "Cannot open %s", destination_.c_str());
        return;
    }
    // If this open fails, done_ stays false: commit then returns false, and discard tries to
    // remove a temporary file that was never made.
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr)
        tk_trace(1, "Cannot create %s", temporary_.c_str());
}

pdf_output_file::~pdf_output_file()
{
    discard();
}

void pdf_output_file::write(std::string_view bytes)
{
    if (file_ == nullptr || bytes.empty())
        return;
    // A short write only sets the flag; later writes are still attempted, and commit reports the
    // failure.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        write_failed_ = true;
}

bool pdf_output_file::failed() const
{
    // A stream that never opened or is already closed counts as failed.
    return file_ == nullptr || write_failed_ || std::ferror(file_) != 0;
}

bool pdf_output_file::commit()
{
    if (done_)
        return committed_;
    if (file_ == nullptr) {
        done_ = true;
        return false;
    }
    bool ok = !failed() && std::fflush(file_) == 0;
    // fclose sits on the left of the &&, so it runs even when an earlier write or the flush
    // failed, and the handle is always released.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    // Only a temporary file is renamed, and only when every write, the flush and the close
    // succeeded.
    if (ok && !in_place_ && std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        tk_trace(1, "Cannot rename %s", temporary_.c_str());
        ok = false;
    }
    done_ = true;
    committed_ = ok;
    if (!ok && !in_place_)
        std::remove(temporary_.c_str());
    return ok;
}

void pdf_output_file::discard()
{
    if (done_)
        return;
    // Setting done_ first also means a discard after a commit does nothing, so the destructor
    // never removes a committed destination.
    done_ = true;
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!in_place_)
        std::remove(temporary_.c_str());
}
