// What the product wizards' suites share around their sessions: whole
// files read and written, the product's agent run for the same settings,
// a file-size limit for a failing run and a meter of the event loop's
// stalls.
#pragma once

#include "gui_drive.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui_test {

// ---- Files ---------------------------------------------------------------------

// The bytes of a file; empty when it cannot be read.
std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
// The names in a folder, hidden ones included (a run's temporary files
// would show here); empty for a missing folder.
QStringList folder_entries(const std::string& folder);

// ---- Agents --------------------------------------------------------------------

// Runs a product's agent with these options under its own settings folder
// (a fresh temporary one when config_folder is empty); its exit status, -1
// when it did not run to its end within two minutes.
int run_agent(const std::string& program, const std::vector<std::string>& options,
              const std::string& config_folder = {});

// ---- The process around a run ----------------------------------------------------

// An environment variable set while this lives.
class scoped_environment {
public:
    scoped_environment(const char* name, const std::string& value);
    ~scoped_environment();
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

private:
    const char* name_;
    QByteArray old_;
};

// The bytes a file may grow to in the runs that must fail after their
// last page.
inline constexpr rlim_t kFailingFileLimit = 20 * 1024;

// The process's file-size limit while this lives; SIGXFSZ is ignored, so a
// write past the limit fails with EFBIG instead of ending the process.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes = kFailingFileLimit);
    ~file_size_limit();
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    bool active() const { return active_; }

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
    bool armed_ = false;   // the old limit and handler were saved
    bool active_ = false;  // the limit is set
};


} // namespace gui_test
