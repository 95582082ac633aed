/*
 * Builds the wizard window, moves between its pages, and routes every button, key and timer event
 * through guarded, so that failures reach the error handler instead of Qt's event loop. Navigation
 * always goes through activate: it picks a page in the stack, switches between watermark and
 * header by the page's place, and calls the page's on_set_active, moving on past pages that
 * refuse. The message boxes and help pages reach the GUI thread through on_gui_thread and the
 * shell's port. Closing is done in two steps. close_wizard closes the port, stops the timer,
 * disables every button and tells each page, and finish_closing ends the dialog once no page
 * reports busy.
 */
#include "g_wiz_sh.h"

#include "g_pict.h"
#include "g_wiz_pg.h"

#include "tk_errh.h"
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Internal-error positions of the progress timer: started while it runs,
// and refused by the system.
constexpr int kTimerRunningLine = 210;
constexpr int kTimerRefusedLine = 218;

// The page area's width in pixels; its height is the watermark's.
constexpr int kPageAreaWidth = 560;
// The page area starts as tall as the watermark, so the watermark fills the left side of first and
// last pages exactly; fit_page_area may later make both taller.
constexpr int kPageAreaHeight = kWizardWatermarkHeight;
constexpr int kClosePollPeriod = 10;  // milliseconds, while the window waits for busy pages

const char kHelpMissing[] = "Help file does not exist. Reinstall the program.";

const char* kind_word(gui_box kind)
{
    switch (kind) {
    case gui_box::error:
        return "Error";
    case gui_box::message:
        return "Message";
    case gui_box::question:
        return "Question";
    }
    // Reached only for a value outside the three enumerators; such a box is captioned as an error.
    return "Error";
}

// One box on the GUI thread; false when it could not be shown (the wizard
// is closing): a question then counts as No.
bool show_box(gui_box kind, const std::string& text)
{
    // on_gui_thread gives no value when the work could not run (the port is closed, or there is no
    // shell and this is not the GUI thread). value_or(false) then turns an unanswered question
    // into No and makes the other boxes report failure.
    const std::optional<bool> answer = wizard_shell::on_gui_thread<bool>([kind, text] {
        return gui_services::get().show_box(wizard_shell::box_owner(), kind, wizard_shell::caption(kind), text);
    });
    return answer.value_or(false);
}

// The help folder beside the program: "<folder>/<program name>_help".
std::string default_help_folder()
{
    const tk_fname program(tk_get_module_file_name());
    return program.get_folder() + program.name + "_help";
}

} // namespace

// help_folder_ is set before the layout is built, so display_help works at once; set_help_folder
// can replace it later.
wizard_shell::wizard_shell(const std::string& title, const QIcon& icon, const QPixmap& watermark,
                           const QPixmap& header)
    : title_(title), icon_(icon), help_folder_(default_help_folder()), port_(this)
{
    tk_trace(2, "wizard_shell::ctor");
    setObjectName("wizard_shell");
    build_layout(watermark, header);

    progress_timer_ = new QTimer(this);
    connect(progress_timer_, &QTimer::timeout, this, [this] { on_tick(); });
    close_poll_ = new QTimer(this);
    close_poll_->setInterval(kClosePollPeriod);
    // While closing waits for busy pages, this timer checks them every kClosePollPeriod
    // milliseconds and stops itself before finishing, so finish_closing runs once.
    connect(close_poll_, &QTimer::timeout, this, [this] {
        if (!pages_busy()) {
            close_poll_->stop();
            finish_closing();
        }
    });
    // F1 works only while Help is enabled, which activate sets from the current page's has_help,
    // so F1 does nothing on pages without help.
    auto* help_key = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help_key, &QShortcut::activated, this, [this] {
        if (button(kHelp)->isEnabled())
            on_help();
    });
}

wizard_shell::~wizard_shell()
{
    tk_trace(2, "wizard_shell::dtor");
    // Cleared first, so boxes shown during teardown fall back to the plain caption and no owner
    // instead of pointing at a window being destroyed.
    initialized_ = false;
    kill_timer();
    port_.close();
}

void wizard_shell::build_layout(const QPixmap& watermark, const QPixmap& header)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* area = new QWidget(this);
    area->setObjectName("page_area");
    // Fixed at first, so pages of different sizes cannot resize the window as they are switched;
    // only fit_page_area changes this size.
    area->setFixedSize(kPageAreaWidth, kPageAreaHeight);
    area_ = area;
    auto* body = new QHBoxLayout(area);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    watermark_ = new QLabel(area);
    watermark_->setObjectName("watermark");
    watermark_->setFixedSize(kWizardWatermarkWidth, kPageAreaHeight);
    watermark_->setPixmap(watermark);
    watermark_->setScaledContents(true);
    body->addWidget(watermark_);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    header_ = new QWidget(area);
    header_->setObjectName("header");
    // The header fills its own background, so its white palette shows behind the title row while
    // the rest of the window keeps the normal background.
    header_->setAutoFillBackground(true);
    QPalette white = header_->palette();
    white.setColor(QPalette::Window, Qt::white);
    header_->setPalette(white);
    auto* header_row = new QHBoxLayout(header_);
    header_row->setContentsMargins(16, 6, 8, 6);
    auto* header_texts = new QVBoxLayout;
    header_title_ = new QLabel(header_);
    header_title_->setObjectName("header_title");
    QFont bold = header_title_->font();
    bold.setBold(true);
    header_title_->setFont(bold);
    header_subtitle_ = new QLabel(header_);
    header_subtitle_->setObjectName("header_subtitle");
    header_subtitle_->setIndent(16);
    header_texts->addWidget(header_title_);
    header_texts->addWidget(header_subtitle_);
    header_row->addLayout(header_texts, 1);
    auto* picture = new QLabel(header_);
    picture->setObjectName("header_picture");
    picture->setFixedSize(kWizardHeaderSize, kWizardHeaderSize);
    picture->setPixmap(header);
    picture->setScaledContents(true);
    header_row->addWidget(picture);
    column->addWidget(header_);
    auto* header_line = new QFrame(area);
    header_line->setObjectName("header_line");
    header_line->setFrameShape(QFrame::HLine);
    header_line->setFrameShadow(QFrame::Sunken);
    column->addWidget(header_line);
    header_line_ = header_line;

    // Stretch factor 1 gives the stack all height left after the header and its line; on first and
    // last pages those are hidden and the stack takes the full column.
    stack_ = new QStackedWidget(area);
    stack_->setObjectName("pages");
    column->addWidget(stack_, 1);
    body->addLayout(column, 1);
    outer->addWidget(area);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(11, 8, 11, 11);
    buttons->addStretch(1);
    connect(add_button(kBack, "< &Back"), &QPushButton::clicked, this, [this] { on_back(); });
    connect(add_button(kNext, "&Next >"), &QPushButton::clicked, this, [this] { on_next(); });
    connect(add_button(kFinish, "Finish"), &QPushButton::clicked, this, [this] { on_finish(); });
    buttons->addSpacing(8);
    connect(add_button(kCancel, "Cancel"), &QPushButton::clicked, this, [this] { on_cancel(); });
    connect(add_button(kHelp, "Help"), &QPushButton::clicked, this, [this] { on_help(); });
    for (int id : {kBack, kNext, kFinish, kCancel, kHelp})
        buttons->addWidget(button(id));
    outer->addLayout(buttons);
    // SetFixedSize makes the window follow the page area's fixed size, so growing the area in
    // fit_page_area also grows the window.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* wizard_shell::add_button(int id, const QString& text)
{
    auto* push = new QPushButton(text, this);
    push->setObjectName(wizard_page::control_name(id));
    // With auto-default off, a button does not become the default just by taking focus; only
    // set_buttons chooses between Next and Finish as the default.
    push->setAutoDefault(false);
    return push;
}

QPushButton* wizard_shell::button(int id) const
{
    // Direct children only: page controls live inside the stack, so a page control whose id
    // matches a button (such as "c2" or "c9") is never returned instead of the shell's button.
    return findChild<QPushButton*>(wizard_page::control_name(id), Qt::FindDirectChildrenOnly);
}

void wizard_shell::add_page(wizard_page& page)
{
    pages_.push_back(&page);
    stack_->addWidget(&page);
}

// The page area keeps its size while every page's controls fit into it at
// their natural height (a larger font may need more); otherwise it grows
// just as much as the tallest page needs, the watermark with it. The width
// stays. Fitted before the first page is shown and again after a page has
// filled its controls (a longer text may need another line); it never
// shrinks.
void wizard_shell::fit_page_area()
{
    // Starting from the current height is what keeps the area from ever shrinking.
    int needed = std::max(kPageAreaHeight, area_->height());
    for (const wizard_page* page : pages_) {
        const QLayout* layout = page->layout();
        if (layout == nullptr)
            continue;
        // A first or last page sits beside the watermark and gets less width. With the 560-pixel
        // area and the header drawing's 164-pixel watermark, it is measured at 396 pixels wide, a
        // middle page at the full 560.
        const bool exterior = page->where() != wizard_page::place::middle;
        const int width = exterior ? kPageAreaWidth - kWizardWatermarkWidth : kPageAreaWidth;
        int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                 : layout->totalSizeHint().height();
        // A middle page shares the column with the header and its line, so their heights count
        // toward what the area must hold.
        if (!exterior)
            height += header_->sizeHint().height() + header_line_->sizeHint().height();
        needed = std::max(needed, height);
    }
    // Equal height means nothing grows, and the early return avoids resizing the window again.
    if (needed == area_->height())
        return;
    area_->setFixedSize(kPageAreaWidth, needed);
    watermark_->setFixedSize(kWizardWatermarkWidth, needed);
}

void wizard_shell::start()
{
    // activate does nothing on an empty list, and current_page would then be null for every
    // handler.
    TK_CHECK(!pages_.empty());
    fit_page_area();
    activate(0, +1);
    show();
}

int wizard_shell::run()
{
    tk_trace(2, "wizard_shell::run");
    fit_page_area();
    // Guarded, because the first page's page_init may throw; an exit request raised then sets
    // closing_, and the modal loop is skipped.
    guarded([this] { activate(0, +1); });
    if (!closing_)
        exec();
    // The status comes from exit_status_, not from exec: finish_closing ends the loop with
    // QDialog::Accepted for status 0, yet run returns 0.
    return exit_status_.load();
}

// ---- Navigation -----------------------------------------------------------

wizard_page* wizard_shell::current_page() const
{
    return static_cast<wizard_page*>(stack_->currentWidget());
}

wizard_page* wizard_shell::page_by_id(int id) const
{
    const auto found = std::find_if(pages_.begin(), pages_.end(), [id](wizard_page* p) { return p->id() == id; });
    return found == pages_.end() ? nullptr : *found;
}

void wizard_shell::show_page(int id)
{
    wizard_page* page = page_by_id(id);
    TK_CHECK(page != nullptr);
    activate(stack_->indexOf(page), +1);
}

// Shows the page at index; a page whose page_init refuses is passed over
// in the direction of travel.
void wizard_shell::activate(int index, int direction)
{
    // The loop stops at either end of the list; direction +1 tries later pages in turn, -1 earlier
    // ones.
    for (int i = index; i >= 0 && i < static_cast<int>(pages_.size()); i += direction) {
        wizard_page* page = pages_[static_cast<std::size_t>(i)];
        // The page becomes current before on_set_active runs, so page_init and set_buttons act on
        // the visible page and current_page returns it.
        stack_->setCurrentWidget(page);
        const bool exterior = page->where() != wizard_page::place::middle;
        watermark_->setVisible(exterior);
        header_->setVisible(!exterior);
        header_line_->setVisible(!exterior);
        show_header(*page);
        button(kHelp)->setEnabled(page->has_help());
        // fit_page_area runs after on_set_active, so text the page filled in (a longer subtitle or
        // label) is measured before the page is shown.
        if (page->on_set_active()) {
            fit_page_area();
            focus_page(*page);
            emit page_shown(page->id());
            return;
        }
    }
}

void wizard_shell::show_header(const wizard_page& page)
{
    header_title_->setText(QString::fromStdString(page.header_title()));
    header_subtitle_->setText(QString::fromStdString(page.header_subtitle()));
}

// The keyboard focus into the page just entered: its first input control,
// else the default button. Not by Tab, so an edit keeps its text
// unselected and the first key typed adds to it.
void wizard_shell::focus_page(wizard_page& page)
{
    if (QWidget* input = page.first_input()) {
        input->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Only the button set_buttons made default is focused, and only when it is enabled and
    // visible; otherwise focus stays where it was.
    for (int id : {kNext, kFinish}) {
        QPushButton* push = button(id);
        if (push->isDefault() && push->isEnabled() && push->isVisibleTo(this)) {
            push->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Example: kButtonBack | kButtonFinish (5) enables Back, hides Next, and shows, enables and makes
// default Finish; kButtonNext alone (2) disables Back, shows Next as default and hides Finish.
void wizard_shell::set_buttons(unsigned buttons)
{
    const bool finish = (buttons & kButtonFinish) != 0;
    button(kBack)->setEnabled((buttons & kButtonBack) != 0);
    button(kNext)->setEnabled((buttons & kButtonNext) != 0);
    button(kNext)->setVisible(!finish);
    button(kFinish)->setVisible(finish);
    button(kFinish)->setEnabled(finish);
    button(kNext)->setDefault(!finish);
    button(kFinish)->setDefault(finish);
}

void wizard_shell::enable_button(int id, bool enable)
{
    QPushButton* push = button(id);
    TK_CHECK(push != nullptr);
    tk_trace(1, "wizard_shell::enable_button(%08X)", static_cast<unsigned>(id));
    push->setEnabled(enable);
}

void wizard_shell::init_window()
{
    if (initialized_)
        return;
    setWindowTitle(QString::fromStdString(title_));
    if (!icon_.isNull())
        setWindowIcon(icon_);
    initialized_ = true;
}

bool wizard_shell::is_initialized()
{
    tk_trace(1, "wizard_shell::is_initialized");
    // Existence is checked first, so get() is never called without a shell; initialized_ is set by
    // init_window and cleared by the destructor.
    if (exists() && get().initialized_) {
        tk_trace(1, "Singleton has been initialized");
        return true;
    }
    tk_trace(1, "Before return false");
    return false;
}

void wizard_shell::on_next()
{
    guarded([this] {
        wizard_page* page = current_page();
        const int target = page->on_next();
        // -1 keeps the current page, and so does a page whose on_kill_active refuses;
        // on_kill_active is asked only after on_next has chosen a target.
        if (target == -1 || !page->on_kill_active())
            return;
        // 0 goes to the next page in stack order and keeps moving forward past refusing pages; an
        // explicit id also travels forward from that page, through show_page.
        if (target == 0)
            activate(stack_->currentIndex() + 1, +1);
        else
            show_page(target);
    });
}

void wizard_shell::on_back()
{
    guarded([this] {
        wizard_page* page = current_page();
        const int target = page->on_back();
        if (target == -1 || !page->on_kill_active())
            return;
        // Going back, refusing pages are passed over toward the start, whether the neighbour or a
        // page named by id is the target.
        if (target == 0)
            activate(stack_->currentIndex() - 1, -1);
        else
            activate(stack_->indexOf(page_by_id(target)), -1);
    });
}

void wizard_shell::on_finish()
{
    guarded([this] {
        // on_finish closes with status 0, which keeps any non-zero status already recorded.
        if (current_page()->on_finish())
            close_wizard(0);
    });
}

void wizard_shell::on_cancel()
{
    // Once closing has started, Cancel, Escape and the close box neither ask the question again
    // nor start a second close.
    if (closing_)
        return;
    guarded([this] {
        if (current_page()->on_cancel())
            close_wizard(0);
    });
}

void wizard_shell::on_help()
{
    guarded([this] { current_page()->on_help(); });
}

void wizard_shell::reject()
{
    on_cancel();
}

void wizard_shell::closeEvent(QCloseEvent* event)
{
    // Ignored, so the window never closes directly; on_cancel's question decides, and close_wizard
    // ends the dialog through done once pages are idle.
    event->ignore();
    on_cancel();
}

// ---- Timer ------------------------------------------------------------------

void wizard_shell::set_timer(int period_ms)
{
    tk_trace(2, "wizard_shell::set_timer(%d)", period_ms);
    // A second start while the timer runs is reported as an internal error instead of silently
    // restarting it with a new period.
    if (progress_timer_->isActive())
        throw tk_mail_assertion(TK_SOURCE_NAME, kTimerRunningLine);
    progress_timer_->start(period_ms);
    if (!progress_timer_->isActive())
        throw tk_mail_assertion(TK_SOURCE_NAME, kTimerRefusedLine);
}

void wizard_shell::kill_timer()
{
    progress_timer_->stop();
}

void wizard_shell::on_tick()
{
    // No page gets a tick once closing has begun.
    if (closing_)
        return;
    guarded([this] { current_page()->on_timer(); });
}

// ---- Boxes ---------------------------------------------------------------

bool wizard_shell::called_on_gui_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no GUI thread, and this returns false.
    return app != nullptr && QThread::currentThread() == app->thread();
}

std::string wizard_shell::caption(gui_box kind)
{
    const char* word = kind_word(kind);
    // Example: a shell titled "Setup" gives "Setup Error"; before a page has been shown, or
    // without a shell, only "Error".
    if (is_initialized())
        return get().title_ + " " + word;
    return word;
}

QWidget* wizard_shell::box_owner()
{
    return is_initialized() ? &get() : nullptr;
}

void wizard_shell::error(const std::string& text)
{
    tk_trace(2, "wizard_shell::error(%s)", text.c_str());
    show_box(gui_box::error, text);
    tk_trace(3, "%s", text.c_str());
}

void wizard_shell::message(const std::string& text)
{
    tk_trace(2, "wizard_shell::message(%s)", text.c_str());
    show_box(gui_box::message, text);
    tk_trace(3, "%s", text.c_str());
}

bool wizard_shell::question(const std::string& text)
{
    tk_trace(2, "wizard_shell::question(%s)", text.c_str());
    return show_box(gui_box::question, text);
}

// ---- Help ----------------------------------------------------------------

void wizard_shell::display_help()
{
    tk_trace(2, "wizard_shell::display_help");
    open_help_page(help_folder_ + "/index.html");
}

void wizard_shell::display_help(int topic)
{
    tk_trace(2, "wizard_shell::display_help(%d)", topic);
    open_help_page(help_folder_ + "/topic_" + std::to_string(topic) + ".html");
}

void wizard_shell::open_help_page(const std::string& page)
{
    // A missing page shows the error box on the GUI thread and never calls open_help.
    if (!tk_is_file_exist(page, kFileReadOnly)) {
        error(kHelpMissing);
        return;
    }
    // Runs through the port from a worker thread; the result is ignored, so a closed port only
    // skips opening the page.
    on_gui_thread<bool>([page] {
        gui_services::get().open_help(page);
        return true;
    });
}

// ---- Error list ----------------------------------------------------------

void wizard_shell::append_error(const std::string& message)
{
    std::lock_guard<std::mutex> guard(errors_lock_);
    // When the list is full, later messages are dropped and the first kMaxListedErrors are kept.
    if (errors_.size() < static_cast<std::size_t>(kMaxListedErrors))
        errors_.push_back(message);
}

std::vector<std::string> wizard_shell::errors() const
{
    std::lock_guard<std::mutex> guard(errors_lock_);
    // Returns a copy made under the lock, so a caller can use it while other threads go on
    // appending.
    return errors_;
}

void wizard_shell::note_report(const std::string& message)
{
    std::lock_guard<std::mutex> guard(errors_lock_);
    last_report_ = message;
}

std::string wizard_shell::last_report() const
{
    std::lock_guard<std::mutex> guard(errors_lock_);
    return last_report_;
}

void wizard_shell::clear_last_report()
{
    std::lock_guard<std::mutex> guard(errors_lock_);
    last_report_.clear();
}

// ---- Closing ----------------------------------------------------------------

void wizard_shell::close_wizard(int status)
{
    if (status != 0) {
        int none = 0;
        // Writes only while the status is still 0. Example: close_wizard(3) and then
        // close_wizard(5) leave 3.
        exit_status_.compare_exchange_strong(none, status);
    }
    // The status is recorded before this early return, so a later call during closing can still
    // set a status when none was set yet.
    if (closing_)
        return;
    tk_trace(2, "wizard_shell::close_wizard(%d)", status);
    closing_ = true;
    // The port is closed first, so a worker waiting on a box goes on with no answer before the
    // pages are told to stop.
    port_.close();
    kill_timer();
    // Disabled buttons stop navigation and help while the window waits for busy pages.
    for (int id : {kBack, kNext, kFinish, kCancel, kHelp})
        button(id)->setEnabled(false);
    for (wizard_page* page : pages_)
        page->on_closing();
    // A page still busy after on_closing keeps the window open, and close_poll_ finishes later;
    // otherwise the dialog ends at once.
    if (pages_busy())
        close_poll_->start();
    else
        finish_closing();
}

void wizard_shell::request_close(int status)
{
    if (status != 0) {
        int none = 0;
        exit_status_.compare_exchange_strong(none, status);
    }
    // The status is recorded before posting, so exit_status reads it at once from any thread even
    // though the close runs later on the GUI thread.
    if (called_on_gui_thread()) {
        close_wizard(status);
        return;
    }
    QMetaObject::invokeMethod(this, [this, status] { close_wizard(status); }, Qt::QueuedConnection);
}

bool wizard_shell::pages_busy() const
{
    return std::any_of(pages_.begin(), pages_.end(), [](const wizard_page* p) { return p->busy(); });
}

void wizard_shell::finish_closing()
{
    tk_trace(2, "wizard_shell::finish_closing");
    const int status = exit_status_.load();
    // done ends exec; status 0 becomes QDialog::Accepted, and any other status is passed as the
    // dialog's result.
    done(status == 0 ? QDialog::Accepted : status);
}

void wizard_shell::guarded(const std::function<void()>& handler)
{
    // Two levels: the inner one passes failures to the error handler, and the outer one catches
    // what escapes the inner level, including anything the error handler throws while handling a
    // failure.
    try {
        try {
            handler();
        } catch (const tk_exception& e) {
            // Without an error handler the exception is rethrown to the outer level, where
            // std::exception ends in the error box.
            if (!error_handler::exists())
                throw;
            error_handler::get().handle(e, true);
        } catch (const tk_final_exception&) {
            // Told already.
        } catch (const std::exception& e) {
            if (!error_handler::exists())
                throw;
            report_unexpected_exception(e.what());
        }
    } catch (const tk_exit_request& end) {
        // An exit request closes the window with its status, through close_wizard's first-non-zero
        // rule.
        close_wizard(end.status());
    } catch (const tk_final_exception&) {
    } catch (const std::exception& e) {
        // No handler to tell it: the box at least.
        error(e.what());
    }
}
