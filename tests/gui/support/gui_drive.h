// Driving a wizard as a person would. A product session builds a product
// (the test wizard's or a product's own description, pages and convertor)
// under a settings folder (its own, or one an earlier session of the same
// test used: a second start of the wizard), the error handler over the
// wizards' reporter, the scripted services and the window with the
// product's pages, and shows the first page. Tests type into and click the
// controls, found by their dialog ids, and look at what the fake services
// were asked to show. `session` is the test wizard's (a test convertor,
// the standard pages).
//
// WIZARD_SHOTS=<folder> saves a picture of the window after every page
// change and of every box and error dialog before it is answered:
// "<suite>-<test>[-<row>][-<label>]-<nn>-<page id or box>.png".
#pragma once

#include "g_main.h"
#include "g_report.h"
#include "g_svcfk.h"
#include "g_wiz_pg.h"
#include "g_wiz_sh.h"
#include "test_conv.h"
#include "tk_errh.h"

#include <QAbstractButton>
#include <QFont>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gui_test {

// A file of the shared corpus.
std::string corpus(const char* name);

// The bytes of a file; empty when it cannot be read.
std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
// The names in a folder, hidden ones included (a run's temporary files
// would show here); empty for a missing folder.
QStringList folder_entries(const std::string& folder);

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

// WIZARD_FONT_SCALE=<factor> in the environment (1.2: a font a fifth
// larger) scales the application's font for every session of a suite, so
// that the pictures show the wizards at a larger font too.
inline constexpr char kFontScaleVariable[] = "WIZARD_FONT_SCALE";

// The application's font: the platform's own scaled by `factor` while
// this lives, the font before it afterwards.
class scoped_font_scale {
public:
    explicit scoped_font_scale(double factor);
    ~scoped_font_scale();
    scoped_font_scale(const scoped_font_scale&) = delete;
    scoped_font_scale& operator=(const scoped_font_scale&) = delete;

private:
    QFont old_;
};

// Milliseconds the window may take to close after the answer that ends
// the wizard (Yes to Cancel, or Finish): a deadline for a window that
// never closes, far above what any machine needs, never a measure of speed.
inline constexpr int kCloseLimit = 60000;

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
    wizard_window& window() { return *window_; }
    const std::string& config_folder() const { return config_path_; }
    // A file in the session's own output folder; out("") is the folder
    // with a trailing "/".
    std::string out(const std::string& name) const;
    // A path from a table of cases: a leading "@" stands for the output
    // folder ("@/a.txt" is out("a.txt")).
    std::string placed(const QString& path) const;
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
    // A key pressed on a control.
    [[nodiscard]] bool key(int id, int qt_key);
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
    // Cancel during a run: waits up to `run_timeout` ms until `pages` pages
    // are converted (a picture "105-running" then), Cancel, Yes. True when
    // the question was asked and the window closed after Yes; false with a
    // warning saying which step did not happen.
    [[nodiscard]] bool cancel_mid_run(std::uint64_t pages, int run_timeout);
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
// The test wizard's session: the test product under the session's own
// settings folder, its help pages in "<settings folder>/help".
class session : public product_session {
public:
    // setup runs on the product before the window is built.
    explicit session(const std::function<void(test_product&)>& setup = {});

    test_convertor& convertor() { return static_cast<test_product&>(product()).convertor; }
    std::string help_folder() const { return config_folder() + "/help"; }

    // From the welcome page to the progress page with this source and range.
    [[nodiscard]] bool start_run(const std::string& source, const std::string& destination,
                                 const std::string& range = {});
};

} // namespace gui_test
