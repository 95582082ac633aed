// The file-system services of the platform layer: the running program's
// path, the documents and temporary folders, temporary files, file and
// folder tests, folder creation and the current folder.
//
// Small functions without exceptions: a failure comes back as an errno
// value (0 for success) so the caller decides how to report it.
#pragma once

#include <string>

namespace plat {

// A text result of a system call: the text, or the errno of the failure.
struct fs_result {
    std::string value;
    int error = 0;
    bool ok() const { return error == 0; }
};

// The value of an environment variable; empty when it is not set.
std::string environment(const char* name);

// The user's home folder: $HOME when set, else the password database's
// entry; empty when neither names one.
std::string home_folder();

// The running executable's full path, read from /proc/self/exe.
fs_result module_path();

// The user's documents folder: $XDG_DOCUMENTS_DIR when set, else
// ~/Documents when that folder exists, else the home folder. Fails (ENOENT)
// only when no home folder can be named.
fs_result documents_folder();

// The folder for temporary files: $TMPDIR when set, else /tmp.
std::string temp_folder();

// Creates a new empty file in `folder` whose name begins with `prefix`
// (mkstemp), closes it and returns its path.
fs_result create_temp_file(const std::string& folder, const std::string& prefix);

// stat-based tests; every failure reads as false.
bool is_regular_file(const std::string& path);
bool is_folder(const std::string& path);
// A folder the process may enter (search permission).
bool is_enterable_folder(const std::string& path);
// A folder the process may create entries in (write and search
// permission). A folder without any write permission bit counts as
// read-only even for a user (root) whom the system would let write into it.
bool is_writable_folder(const std::string& path);

// True when `path` is a regular file that opens for reading, or for reading
// and writing when `read_write` is set. A file without any write permission
// bit counts as read-only even for a user (root) whom the system would let
// write it. Never opens anything but a regular file, so it never blocks.
bool can_open_file(const std::string& path, bool read_write);

// mkdir with mode 0777 (less the umask); 0 or the errno.
int make_folder(const std::string& path);

// getcwd and chdir; 0 or the errno.
fs_result current_folder();
int change_folder(const std::string& path);

} // namespace plat
