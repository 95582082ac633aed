// pdf_output_file: a destination file written beside itself first.
//
// The bytes go to a temporary file in the destination's folder; commit()
// flushes and closes it, checking both, and renames it over the
// destination. A file that is not committed (a failed or stopped run, a
// failed write) is removed, so an existing destination stays as it was
// and no partial file is left. A destination that exists and is no regular
// file (a device such as /dev/null, a pipe) is written in place instead.
// The destructor never throws.
//
//   pdf_output_file out(destination);
//   if (!out.is_open())  -> the destination is a folder or may not be
//                           written, or its folder takes no file
//   out.write(bytes);    ...
//   if (!out.commit())   -> a write, the close or the rename failed
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// The temporary file a destination is written to first.
std::string pdf_temporary_path(const std::string& destination);
// The destination exists and is no regular file (a device, a pipe): it is
// written in place, since a file renamed over it would replace it.
bool pdf_writes_in_place(const std::string& destination);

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
    // first result.
    bool commit();
    // Removes the temporary file.
    void discard();

private:
    std::string destination_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool write_failed_ = false;
    bool done_ = false;
    bool committed_ = false;
    bool in_place_ = false;  // a device or a pipe, written where it is
};
