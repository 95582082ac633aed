// wizard_shell: the wizard's window and everything that belongs to it as a
// whole.
//
//   +--------------------------------------------------------------+
//   | header (middle pages): title, subtitle          [49x49 pict] |
//   +-----------+--------------------------------------------------+
//   | watermark | the current page (a stack of pages)              |
//   | 164 x 314 |                                                  |
//   | (first    |                                                  |
//   |  and last)|                                                  |
//   +-----------+--------------------------------------------------+
//   |          [< Back] [Next >] [Finish] [Cancel] [Help]          |
//   +--------------------------------------------------------------+
//
// The buttons are c12323 Back, c12324 Next, c12325 Finish (in Next's place
// on the last page), c2 Cancel and c9 Help; F1 is Help. A page is shown by
// on_set_active (the buttons of its place, then its page_init); Next and
// Back ask the page where to go (0 the neighbour, -1 stay, or a page id).
// Cancel, Escape and the close box ask the page (its on_cancel question).
//
// The shell also owns the progress timer (started and stopped on the GUI
// thread by the progress page), the three message boxes, help, the list of
// the errors reported during the process, and the port through which the
// worker thread has the GUI thread show its boxes. The boxes are static:
// they work without a shell ("Error", "Message" or "Question" as caption
// and no owner before the first page is shown) and from any thread.
//
// Closing (close_wizard): the port is closed, so a worker waiting on a box
// goes on at once with "cancel"; every page is told (the progress page
// asks its worker to stop); the window stays responsive and closes once no
// page is busy. Every handler of a button, key or timer runs guarded: an
// exception never crosses Qt's event loop but goes to the error handler.
#pragma once

#include "g_port.h"
#include "g_svc.h"
#include "tk_singl.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWidget;
class wizard_page;

class wizard_shell : public QDialog, public singleton<wizard_shell> {
    Q_OBJECT
public:
    // The sheet's buttons by control id.
    static constexpr int kBack = 12323;
    static constexpr int kNext = 12324;
    static constexpr int kFinish = 12325;
    static constexpr int kCancel = 2;
    static constexpr int kHelp = 9;

    // Button sets of set_buttons.
    static constexpr unsigned kButtonBack = 1;
    static constexpr unsigned kButtonNext = 2;
    static constexpr unsigned kButtonFinish = 4;

    static constexpr int kProgressPeriod = 200;      // milliseconds, the progress timer
    static constexpr int kMaxListedErrors = 20;      // entries of the error list

    wizard_shell(const std::string& title, const QIcon& icon, const QPixmap& watermark, const QPixmap& header);
    ~wizard_shell() override;

    const std::string& title() const { return title_; }

    // Appends a page; the caller owns it and destroys it before the shell.
    void add_page(wizard_page& page);
    // Shows the first page and runs the window modally; the exit status
    // (0, or the status an internal error asked for).
    int run();
    // Shows the first page without a modal loop (tests drive the window).
    void start();

    // ---- Navigation ---------------------------------------------------
    wizard_page* current_page() const;
    wizard_page* page_by_id(int id) const;
    // Shows the page with this dialog id (the progress page's jump).
    void show_page(int id);
    // The header's title and subtitle: the page's.
    void show_header(const wizard_page& page);
    // Enables Back, Next and Finish by the set (kButton...); Finish takes
    // Next's place while it is in the set.
    void set_buttons(unsigned buttons);
    // Enables or disables one of the sheet's buttons by id.
    void enable_button(int id, bool enable);
    QPushButton* button(int id) const;
    // The first activation of a page: caption and icon (acts once).
    void init_window();
    // True when the shell exists and a page has been shown.
    static bool is_initialized();

    // ---- Timer --------------------------------------------------------
    // GUI thread only. A second start without kill_timer between is an
    // internal error.
    void set_timer(int period_ms);
    void kill_timer();

    // ---- Boxes (any thread, with or without a shell) --------------------
    static void error(const std::string& text);
    static void message(const std::string& text);
    // Yes/No with No as the default; false also when the wizard closes.
    static bool question(const std::string& text);
    // Caption of a box or error dialog: the title and " Error" (" Message",
    // " Question") once initialized, the plain word before.
    static std::string caption(gui_box kind);
    // The owner of boxes: the window once initialized, else none.
    static QWidget* box_owner();

    // Runs work on the GUI thread: at once there, through the shell's port
    // from any other thread. Nothing when it could not run: the wizard is
    // closing, or no shell exists to carry it.
    template <class R>
    static std::optional<R> on_gui_thread(const std::function<R()>& work)
    {
        if (exists())
            return get().port_.ask(work);
        if (called_on_gui_thread())
            return work();
        return std::nullopt;
    }
    static bool called_on_gui_thread();

    // ---- Help ----------------------------------------------------------
    // The folder of the help pages: "<program>_help" beside the program
    // unless set.
    void set_help_folder(const std::string& folder) { help_folder_ = folder; }
    const std::string& help_folder() const { return help_folder_; }
    // index.html, or topic_<n>.html; the error box when it is missing.
    void display_help();
    void display_help(int topic);

    // ---- Error list (any thread) ------------------------------------------
    // Appends while the list holds fewer than kMaxListedErrors entries.
    void append_error(const std::string& message);
    std::vector<std::string> errors() const;
    // The last message told during the current run (any kind of report),
    // for the progress page; cleared when a run starts.
    void note_report(const std::string& message);
    std::string last_report() const;
    void clear_last_report();

    // ---- Closing ---------------------------------------------------------
    // GUI thread: closes the port, tells the pages and closes the window
    // with the status once no page is busy. A later call only keeps the
    // first non-zero status.
    void close_wizard(int status);
    // Any thread: the same, posted to the GUI thread.
    void request_close(int status);
    bool closing() const { return closing_; }
    int exit_status() const { return exit_status_.load(); }
    gui_port& port() { return port_; }

    // Runs a handler of the window: failures go to the error handler, an
    // end of the program closes the window with its status.
    void guarded(const std::function<void()>& handler);

    // Escape and the close box ask the current page, like Cancel.
    void reject() override;

signals:
    // A page was shown (tests take their screenshots here).
    void page_shown(int id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_layout(const QPixmap& watermark, const QPixmap& header);
    QPushButton* add_button(int id, const QString& text);
    void activate(int index, int direction);
    void focus_page(wizard_page& page);
    void fit_page_area();
    void on_next();
    void on_back();
    void on_finish();
    void on_cancel();
    void on_help();
    void on_tick();
    void open_help_page(const std::string& page);
    void finish_closing();
    bool pages_busy() const;

    std::string title_;
    QIcon icon_;
    std::string help_folder_;
    bool initialized_ = false;
    std::vector<wizard_page*> pages_;

    QWidget* area_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* watermark_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* header_line_ = nullptr;
    QLabel* header_title_ = nullptr;
    QLabel* header_subtitle_ = nullptr;
    QTimer* progress_timer_ = nullptr;
    QTimer* close_poll_ = nullptr;

    mutable std::mutex errors_lock_;
    std::vector<std::string> errors_;
    std::string last_report_;

    bool closing_ = false;
    std::atomic<int> exit_status_{0};
    gui_port port_;
};
