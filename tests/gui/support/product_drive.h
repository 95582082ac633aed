// Driving a product wizard (the product's own description, pages and
// convertor) through its window as a person would, as gui_drive's session
// drives the test wizard; and what the product suites share around it:
// whole files read and written, the product's agent run for the same
// settings, a file-size limit for a failing run and a meter of the event
// loop's stalls.
//
// A product session builds the product under a settings folder (its own,
// or one an earlier session of the same test used: a second start of the
// wizard), the error handler over the wizards' reporter, the scripted
// services and the window with the product's pages, and shows the first
// page. Tests type into and click the controls, found by their dialog ids,
// and look at what the fake services were asked to show.
//
// WIZARD_SHOTS=<folder> saves a picture of the window after every page
// change and of every box: "<suite>-<test>[-<row>][-<label>]-<nn>-<what>.png".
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

// The longest the event loop may go without a tick of the meter's timer
// while a run goes on or the window closes (milliseconds).
inline constexpr qint64 kStallLimit = 250;

// The largest gap between ticks of a 10 ms timer while the meter lives:
// how long the window went without answering.
class stall_meter {
public:
    // `what` names the span measured in the log line.
    explicit stall_meter(std::string what = "run");
    // Logs the largest gap (QINFO), for the record of runs under load.
    ~stall_meter();
    stall_meter(const stall_meter&) = delete;
    stall_meter& operator=(const stall_meter&) = delete;
    // The largest gap so far, the current one included (milliseconds).
    qint64 worst() const;
    // "<worst> ms" for a failure message.
    std::string report() const;

private:
    static constexpr int kTickMs = 10;
    std::string what_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 worst_ = 0;
};

// ---- The product session -----------------------------------------------------------

class product_session {
public:
    using factory = std::function<std::unique_ptr<wizard_product>()>;

    // The product is made by `make` with XDG_CONFIG_HOME set to
    // config_folder (empty: the session's own). `label` tells the pictures
    // of two wizards of one test apart.
    explicit product_session(const factory& make, const std::string& config_folder = {},
                             const std::string& label = {});
    // Closes the window (a test fails if it does not close) and drops the
    // product, whose convertor stores the settings.
    ~product_session();
    product_session(const product_session&) = delete;
    product_session& operator=(const product_session&) = delete;
    // What the destructor does, earlier: the window closed, the settings
    // stored.
    void end();

    wizard_product& product() { return *product_; }
    fake_gui_services& fake() { return services_; }
    wizard_shell& shell() { return window_->shell(); }
    const std::string& config_folder() const { return config_path_; }
    // A file in the session's own output folder; out("") is the folder
    // with a trailing "/".
    std::string out(const std::string& name) const;
    // A picture of the window now (WIZARD_SHOTS), named by `what`.
    void snap(const std::string& what) { shots_.take(shell(), what); }

    // ---- Looking -------------------------------------------------------
    // The current page's id; 0 once the window has closed.
    int page();
    bool closed() { return !shell().isVisible(); }
    QWidget* find(int id);
    template <class W>
    W* find_as(int id)
    {
        return qobject_cast<W*>(find(id));
    }
    // The control exists on the current page and is shown.
    bool shows(int id);
    // A button or box on the current page is checked.
    bool checked(int id);
    // An edit's text; "<none>" without such an edit.
    std::string text(int id);

    // ---- Acting: false (with a warning) when the control is missing,
    // hidden or disabled -------------------------------------------------
    [[nodiscard]] bool click(int id);
    [[nodiscard]] bool type(int id, const std::string& text);
    // A check box to the state asked, by a click when it differs.
    [[nodiscard]] bool check(int id, bool on);
    [[nodiscard]] bool next() { return click(wizard_shell::kNext); }
    [[nodiscard]] bool back() { return click(wizard_shell::kBack); }
    [[nodiscard]] bool cancel() { return click(wizard_shell::kCancel); }
    // From the welcome page to the files page, the source, destination and
    // password typed ("Use password" checked for a password only); no Next.
    [[nodiscard]] bool fill_files(const std::string& source, const std::string& destination,
                                  const std::string& password = {});
    // fill_files, then Next.
    [[nodiscard]] bool files(const std::string& source, const std::string& destination,
                             const std::string& password = {});
    // A page range: the "All" radio for the empty text, else the list.
    [[nodiscard]] bool range(const page_range_ids& ids, const std::string& text);
    // The range of the product's description.
    [[nodiscard]] bool range(const std::string& text) { return range(product().description.range_ids, text); }
    // Waits up to `ms` for the run to end: the completion page shown, or
    // the progress page's failure text.
    bool wait_for_end(int ms);

    // Lets the window close (answering the worker's wait) and waits for
    // it; false when it did not close.
    bool close_and_wait();

private:
    QTemporaryDir config_;
    QTemporaryDir output_;
    std::string config_path_;
    QByteArray old_config_;
    wizard_reporter reporter_;
    error_handler handler_;
    fake_gui_services services_;
    std::unique_ptr<wizard_product> product_;
    std::unique_ptr<wizard_window> window_;
    shots shots_;
};

// A session over one product type, which product() returns as such.
template <class Product>
class session_of : public product_session {
public:
    explicit session_of(const std::string& config_folder = {}, const std::string& label = {})
        : product_session([] { return std::make_unique<Product>(); }, config_folder, label)
    {
    }
    Product& product() { return static_cast<Product&>(product_session::product()); }
};

} // namespace gui_test
