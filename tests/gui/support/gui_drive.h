// Driving a test wizard as a person would: a session builds the test
// product (a test convertor under a fresh settings folder), the error
// handler over the wizards' reporter, the scripted services and the
// window with the standard pages, and shows its first page. Tests then
// type into and click the controls, found by their dialog ids, and look
// at what the fake services were asked to show.
//
// WIZARD_SHOTS=<folder> saves a picture of the window after every page
// change and of every box and error dialog before it is answered:
// "<suite>-<test>-<nn>-<page id or box>.png".
#pragma once

#include "g_main.h"
#include "g_report.h"
#include "g_svcfk.h"
#include "g_wiz_pg.h"
#include "g_wiz_sh.h"
#include "test_conv.h"
#include "tk_errh.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace gui_test {

// A file of the shared corpus.
std::string corpus(const char* name);

// Control ids of the test wizard's pages.
inline constexpr int kSource = 1003;
inline constexpr int kDestination = 1004;
inline constexpr int kPassword = 1005;
inline constexpr int kUsePassword = 1222;
inline constexpr int kBrowseSource = 1107;
inline constexpr int kBrowseDestination = 1104;
inline constexpr int kAll = 1329;
inline constexpr int kListed = 1330;
inline constexpr int kRange = 1003;
inline constexpr int kGraph = 1202;
inline constexpr int kOpenOnExit = 1225;
inline constexpr int kFailureText = 1324;

inline constexpr char kTitle[] = "Testor 1.0 ";
inline constexpr char kCancelQuestion[] = "Are you sure you want to exit the wizard?";

// The test wizard: the framework over a test convertor.
struct test_product : wizard_product {
    test_convertor convertor;
    explicit test_product(const std::string& help_folder);
};

// Pictures of pages and boxes when WIZARD_SHOTS names a folder.
class shots {
public:
    explicit shots(std::string prefix);
    bool enabled() const { return !folder_.empty(); }
    void take(QWidget& widget, const std::string& what);
    // Every page change of the shell and every box of the fake.
    void attach(wizard_shell& shell, fake_gui_services& services);

private:
    std::string folder_;
    std::string prefix_;
    int count_ = 0;
};

class session {
public:
    // setup runs on the product before the window is built.
    explicit session(const std::function<void(test_product&)>& setup = {});
    ~session();
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    test_convertor& convertor() { return product_->convertor; }
    fake_gui_services& fake() { return services_; }
    wizard_shell& shell() { return window_->shell(); }
    wizard_window& window() { return *window_; }
    // A file in the session's own output folder.
    std::string out(const std::string& name) const;
    const std::string& help_folder() const { return help_folder_; }

    // The current page's id; 0 once the window has closed.
    int page();
    QWidget* find(int id);
    // The control exists on the current page and is shown.
    bool shows(int id);
    template <class W>
    W* find_as(int id)
    {
        return qobject_cast<W*>(find(id));
    }

    // Acting; false (with a warning saying why) when it could not be done:
    // the control is missing, hidden or disabled.
    [[nodiscard]] bool click(int id);
    [[nodiscard]] bool type(int id, const std::string& text);
    [[nodiscard]] bool key(int id, int qt_key);
    [[nodiscard]] bool next() { return click(wizard_shell::kNext); }
    [[nodiscard]] bool back() { return click(wizard_shell::kBack); }
    [[nodiscard]] bool cancel() { return click(wizard_shell::kCancel); }
    // Welcome -> files page, the three fields typed, Next.
    [[nodiscard]] bool files(const std::string& source, const std::string& destination,
                             const std::string& password = {});
    // From the welcome page to the progress page with this source and range.
    [[nodiscard]] bool start_run(const std::string& source, const std::string& destination,
                                 const std::string& range = {});
    // A picture of the window now (WIZARD_SHOTS), named by `what`.
    void snap(const std::string& what) { shots_.take(shell(), what); }
    // Lets the window close (answering the worker's wait) and waits for it.
    void close_and_wait();

private:
    QTemporaryDir config_;
    QTemporaryDir output_;
    std::string help_folder_;
    QByteArray old_config_;
    wizard_reporter reporter_;
    error_handler handler_;
    fake_gui_services services_;
    std::unique_ptr<test_product> product_;
    std::unique_ptr<wizard_window> window_;
    shots shots_;
};

} // namespace gui_test
