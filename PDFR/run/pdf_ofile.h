// pdf_output_file: a destination file written beside itself first.
//
// The bytes go to a temporary file created exclusively (an unpredictable
// name, never through an existing file or link) in the destination's
// folder; commit() flushes and closes it, checking both, gives it the
// permission bits of the file it replaces (a new file: 0666 less the
// umask) and renames it over the destination. A destination that is a
// symbolic link is written through: the link stays and its target is
// replaced the same way, the temporary file beside the target. A replaced
// destination is a new file: other hard links to the old one keep the old
// content. A file that is not committed (a failed or stopped run, a failed
// write, a stop signal of the agent) is removed, so an existing
// destination stays as it was and no partial file is left. A destination
// that exists and is no regular file (a device such as /dev/null, a pipe)
// is written in place instead. The destructor never throws.
//
//   pdf_output_file out(destination);
//   if (!out.is_open())  -> the destination is a folder or may not be
//                           written, or its folder takes no file
//                           (out.failure() tells which file and why)
//   out.write(bytes);    ...
//   if (!out.commit())   -> a write, the close or the rename failed
#pragma once

#include "pdf_place.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pdfr {

// The prefix of the temporary files' names after the destination's name
// ("report.rtf.part~" and six random characters).
extern const char kTemporarySuffix[];

// The destination exists and is no regular file (a device, a pipe): it is
// written in place, since a file renamed over it would replace it.
bool pdf_writes_in_place(const std::string& destination);
// The file a write to path replaces: path itself, or the last target of
// the chain of symbolic links it starts (which may not exist yet).
std::string pdf_link_target(const std::string& path);
// "path: the system's text for error".
std::string pdf_file_failure(const std::string& path, int error);

// A temporary file beside a destination that takes its place on commit
// (the scheme above, without the writing). It is created relative to a
// descriptor of the target's folder, written only through descriptor()
// (or streams over copies of it), and put in place only while its name
// still holds that file (pdf_place.h): a link swapped in at its name by
// someone who may write into the folder makes the commit fail, and
// changes neither the file the link points to nor the destination.
class pdf_replacement {
public:
    explicit pdf_replacement(const std::string& destination);
    ~pdf_replacement();
    pdf_replacement(const pdf_replacement&) = delete;
    pdf_replacement& operator=(const pdf_replacement&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // The temporary file's own descriptor, open until commit or discard.
    int descriptor() const { return fd_; }
    // The temporary file's path, for the traces.
    const std::string& path() const { return temporary_; }
    // The file replaced: the destination or its link's target.
    const std::string& target() const { return target_; }

    // The mode of the replaced file, then the rename over the target;
    // false (the temporary file removed) when either failed or the
    // temporary's name no longer held the file written. Later calls give
    // the first result. An agent asked to stop by a signal before the
    // commit puts nothing in place: the temporary file is removed and
    // tk_final_exception ends the run without a word; a signal that comes
    // during the commit waits for its end (tk_agent_commit).
    bool commit();
    // Removes the temporary file.
    void discard();
    // "file: cause" of the first failure; empty while there is none.
    const std::string& failure() const { return failure_; }

    // Called by commit right before the file is put in place; false makes
    // the commit fail (EIO). Tests use it to act on the folder at that
    // moment; empty in the programs.
    std::function<bool()> before_placing;

private:
    void fail(const std::string& path, int error);

    std::string target_;
    std::string temporary_;  // its full path
    std::string temporary_name_;  // in the folder
    std::string target_name_;     // in the folder
    std::string failure_;
    pdf_file_id id_;
    int folder_ = -1;
    int fd_ = -1;
    bool done_ = false;
    bool committed_ = false;
};

class pdf_output_file {
public:
    explicit pdf_output_file(std::string destination);
    ~pdf_output_file();
    pdf_output_file(const pdf_output_file&) = delete;
    pdf_output_file& operator=(const pdf_output_file&) = delete;

    bool is_open() const { return file_ != nullptr; }
    // Appends the bytes; a failure is kept and reported by commit.
    void write(std::string_view bytes);
    // The open stream, for writers that write through one.
    std::FILE* stream() { return file_; }
    // The stream reported a failure, or a write did.
    bool failed() const;

    // Closes the file and renames it over the destination; false (and the
    // temporary file removed) when anything failed. Later calls give the
    // first result. A stop signal: as pdf_replacement::commit.
    bool commit();
    // Removes the temporary file.
    void discard();
    // "file: cause" of the first failure (opening, a write, the close, the
    // rename); empty while there is none.
    const std::string& failure() const { return failure_; }

private:
    void fail(const std::string& path, int error);

    std::string destination_;
    std::unique_ptr<pdf_replacement> replacement_;  // none: written in place
    std::string failure_;
    std::FILE* file_ = nullptr;
    int write_error_ = 0;
    bool done_ = false;
    bool committed_ = false;
};

}  // namespace pdfr
