/*
 * Implements the driving machinery of the wizard GUI tests: file helpers, the test product's
 * description, window pictures, font scaling, and product_session with its subclasses. A session
 * points XDG_CONFIG_HOME at its settings folder, applies the environment's font scale once per
 * process, makes the product through its factory, builds the window and pages, hooks up the
 * pictures, starts the shell and waits for it to become active. Tests then act through QTest mouse
 * and key events on controls found by id. end() closes the window, destroys the window and then
 * the product, and restores XDG_CONFIG_HOME; shots writes numbered PNG files only when
 * WIZARD_SHOTS is set.
 */
#include "gui_drive.h"

#include "g_pages.h"
#include "tk_conv.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

using pdfr::convertor_pages;

namespace gui_test {

namespace {

constexpr int kCloseTimeout = 30000;  // milliseconds a session waits for its window to close
constexpr int kIndicatorX = 8;        // pixels from the left: a check box's indicator

// The text goes in as a "%s" argument, so a '%' inside it is printed as is and not read as a
// format.
void warn(const std::string& text)
{
    qWarning("%s", text.c_str());
}

} // namespace

std::string corpus(const char* name)
{
    return std::string(TESSALY_CORPUS_DIR) + "/" + name;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

QStringList folder_entries(const std::string& folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

test_product::test_product(const std::string& help_folder)
{
    // The convertor fills in the description first; the assignments below then override the title,
    // version, destination and texts it set.
    describe_convertor(description, convertor);
    description.title_format = "Testor %d.%d %s";
    description.version_major = 1;
    description.version_minor = 0;
    description.dest_label = "Test &document name:";
    description.dest_extension = "txt";
    description.dest_filter = "Text Documents (*.txt);;All Files (*)";
    // The settings lambdas capture `this` and the convertor by reference, which ties check box
    // kGraph to convertor.graph: load copies the field into the box, and store copies the box back
    // into the field.
    description.settings.add = [](settings_page& page, QVBoxLayout* area) {
        page.add_check_box(area, kGraph, "&Recognize graphical tables");
    };
    description.settings.load = [this](settings_page& page) { page.set_checked(kGraph, convertor.graph); };
    description.settings.store = [this](settings_page& page) { convertor.graph = page.checked(kGraph); };
    description.welcome_title = "Welcome to the Testor\nConversion Wizard\n";
    description.welcome_text =
        "This wizard helps you convert Adobe PDF document into\ntest pages. Click 'Next' to continue.";
    description.progress_text = "converting your PDF document into test pages.";
    description.finish_text = "test pages successfully.";
    description.viewer_text = "with the default text viewer installed on your system.";
    description.help_folder = help_folder;
}

// ---- Pictures ---------------------------------------------------------------

shots::shots(std::string prefix)
    : folder_(qEnvironmentVariable("WIZARD_SHOTS").toStdString()), prefix_(std::move(prefix))
{
    // mkpath also creates any missing parent folders and accepts a folder that already exists.
    if (!folder_.empty())
        QDir().mkpath(QString::fromStdString(folder_));
}

void shots::take(QWidget& widget, const std::string& what)
{
    if (!enabled())
        return;
    const bool was_visible = widget.isVisible();
    // A box the test only pictures is shown for its picture, which makes it
    // the active window; hidden again it leaves no window active and no
    // focus widget. The window and control that had the keyboard focus get
    // it back, so a test goes on as if no picture had been taken.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // Activation is restored later only when the widget had to be shown for its picture while some
    // other window was active; a page already on screen is pictured in place.
    const bool over_another_window = !was_visible && active != nullptr && active != widget.window();
    if (!was_visible)
        widget.show();
    // Pending layout requests are flushed before adjustSize, so the picture has the size of the
    // widget's current contents.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.adjustSize();
    char number[16];
    // count_ goes up before it is used, so the first picture is 01: with prefix "suite-run" the
    // third picture of page 104 is "suite-run-03-104.png", and the hundredth gets three digits.
    std::snprintf(number, sizeof number, "%02d", ++count_);
    const std::string file = folder_ + "/" + prefix_ + "-" + number + "-" + what + ".png";
    // The window's caption above its picture: offscreen windows have no
    // frame to show it.
    const QPixmap body = widget.grab();
    // The caption strip is one text line plus 8 pixels, so a 16-pixel font gives a 24-pixel strip
    // above the grab; the caption is inset 6 pixels on each side.
    const int strip = widget.fontMetrics().height() + 8;
    QPixmap framed(body.width(), body.height() + strip);
    framed.fill(QColor(0x3b, 0x4a, 0x5c));
    QPainter painter(&framed);
    painter.setPen(Qt::white);
    painter.drawText(QRect(6, 0, body.width() - 12, strip), Qt::AlignVCenter | Qt::AlignLeft, widget.windowTitle());
    painter.drawPixmap(0, strip, body);
    painter.end();
    framed.save(QString::fromStdString(file));
    if (!was_visible)
        widget.hide();
    if (!over_another_window)
        return;
    // The window system's word that the box went reaches the application
    // through its event queue.
    QCoreApplication::processEvents();
    if (active != nullptr && QApplication::activeWindow() != active) {
        QApplication::setActiveWindow(active);
        if (!QTest::qWaitForWindowActive(active))
            warn("the window pictured before a box did not become active again");
    }
    if (focus != nullptr && QApplication::focusWidget() != focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void shots::attach(wizard_shell& shell, fake_gui_services& services)
{
    if (!enabled())
        return;
    // The shell is the connection's context, so the connection goes when the shell is destroyed;
    // each page_shown is pictured with the page's id as its name.
    QObject::connect(&shell, &wizard_shell::page_shown, &shell,
                     [this, &shell](int id) { take(shell, std::to_string(id)); });
    // Replaces any on_shown handler that was set before, so each box and error dialog is pictured
    // under its short name.
    services.on_shown = [this](QWidget& shown, const std::string& name) { take(shown, name); };
}

// ---- Font -------------------------------------------------------------------

namespace {

// The platform's own application font, before any scaling.
const QFont& platform_font()
{
    // The function-local static captures the font on the first call, so later setFont calls never
    // change the base: every scale applies to the platform font, and nested scalings do not
    // compound.
    static const QFont font = QApplication::font();
    return font;
}

QFont scaled_font(double factor)
{
    QFont font = platform_font();
    // A font given in points is scaled in points, otherwise in pixels with rounding: 13 pixels at
    // 1.2 is 15.6, which gives 16.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qRound(font.pixelSize() * factor));
    return font;
}

// WIZARD_FONT_SCALE, once per process, before the first window.
void apply_font_scale_of_environment()
{
    // The static's initialiser runs once per process; a value that does not parse, or one that is
    // zero or negative, leaves the font unchanged.
    static const bool applied = [] {
        bool ok = false;
        const double factor = qEnvironmentVariable(kFontScaleVariable).toDouble(&ok);
        if (ok && factor > 0)
            QApplication::setFont(scaled_font(factor));
        return true;
    }();
    (void)applied;
}

} // namespace

// The current font, which may already be scaled, is saved for the destructor, but the new one is
// scaled from the platform font.
scoped_font_scale::scoped_font_scale(double factor) : old_(QApplication::font())
{
    QApplication::setFont(scaled_font(factor));
}

scoped_font_scale::~scoped_font_scale()
{
    QApplication::setFont(old_);
}

// ---- Sessions ---------------------------------------------------------------

namespace {

// "<program>-<test>[-<row>][-<label>]", fit for a file name.
std::string shot_prefix(const std::string& label)
{
    std::string prefix = QCoreApplication::applicationName().toStdString();
    if (const char* test = QTest::currentTestFunction())
        prefix += std::string("-") + test;
    if (const char* tag = QTest::currentDataTag())
        prefix += std::string("-") + tag;
    if (!label.empty())
        prefix += "-" + label;
    std::replace_if(
        prefix.begin(), prefix.end(), [](char c) { return c == ' ' || c == '/' || c == '"' || c == ','; }, '_');
    return prefix;
}

} // namespace

product_session::product_session(const factory& make, const std::string& config_folder, const std::string& label)
    : old_config_(qgetenv("XDG_CONFIG_HOME")), handler_(reporter_), shots_(shot_prefix(label))
{
    // XDG_CONFIG_HOME is set, and the font scaled, before make() runs and before the first window
    // exists, so the product's constructor and its settings see this folder; session's factory
    // depends on this.
    config_path_ = config_folder.empty() ? config_.path().toStdString() : config_folder;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_path_));
    apply_font_scale_of_environment();
    product_ = make();
    window_ = std::make_unique<wizard_window>(product_->description);
    if (product_->description.add_pages)
        product_->description.add_pages(*window_);
    else
        window_->add_standard_pages();
    shots_.attach(window_->shell(), services_);
    window_->shell().start();
    QApplication::setActiveWindow(&window_->shell());
    if (!QTest::qWaitForWindowActive(&window_->shell()))
        qWarning("the wizard's window did not become active");
}

product_session::~product_session()
{
    end();
}

void product_session::end()
{
    if (!product_)
        return;
    // qFail marks the test as failed but returns, so the window and product are still destroyed
    // and the environment restored.
    if (!close_and_wait())
        QTest::qFail("the wizard's window did not close", __FILE__, __LINE__);
    // The window is destroyed before the product, the reverse of their construction.
    window_.reset();
    product_.reset();
    // isNull tells an unset variable from one that was set but empty, so the variable ends up
    // exactly as the session found it.
    if (old_config_.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old_config_);
}

std::string product_session::out(const std::string& name) const
{
    return output_.path().toStdString() + "/" + name;
}

std::string product_session::placed(const QString& path) const
{
    std::string text = path.toStdString();
    // Only a leading '@' is replaced: "@/a.txt" becomes "<output folder>/a.txt", and "a@b" stays
    // unchanged.
    if (path.startsWith('@'))
        text.replace(0, 1, output_.path().toStdString());
    return text;
}

bool product_session::close_and_wait()
{
    // After end() there is no window, so there is nothing left to close.
    if (!window_)
        return true;
    wizard_shell& s = window_->shell();
    if (s.isVisible() && !s.closing())
        s.close_wizard(0);
    // Polls every 5 ms for up to kCloseTimeout (30000 ms); qWait processes events, which lets the
    // close finish.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseTimeout);
    while (s.isVisible() && std::chrono::steady_clock::now() < end)
        QTest::qWait(5);
    return !s.isVisible();
}

int product_session::page()
{
    if (!shell().isVisible())
        return 0;
    wizard_page* current = shell().current_page();
    return current == nullptr ? 0 : current->id();
}

QWidget* product_session::find(int id)
{
    // The sheet's buttons, then the current page's controls.
    if (QWidget* own = shell().button(id))
        return own;
    if (wizard_page* current = shell().current_page())
        return current->control(id);
    return nullptr;
}

bool product_session::shows(int id)
{
    QWidget* widget = find(id);
    return widget != nullptr && widget->isVisible();
}

bool product_session::checked(int id)
{
    // Any QAbstractButton counts, radio buttons included; a missing control reads as unchecked.
    auto* button = find_as<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

std::string product_session::text(int id)
{
    auto* edit = find_as<QLineEdit>(id);
    return edit == nullptr ? std::string("<none>") : edit->text().toStdString();
}

bool product_session::click(int id)
{
    auto* button = find_as<QAbstractButton>(id);
    if (button == nullptr || !button->isVisible() || !button->isEnabled()) {
        qWarning("button c%d is missing, hidden or disabled", id);
        return false;
    }
    // Check boxes and radio buttons are clicked on their indicator (a wide
    // one reacts only on its indicator and text), buttons in their middle.
    QPoint where = button->rect().center();
    // A 200-pixel-wide check box has its centre at x 100 and is clicked at x 8; one only 6 pixels
    // wide is clicked at its centre, x 3.
    if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr)
        where.setX(std::min(kIndicatorX, where.x()));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, where);
    return true;
}

bool product_session::type(int id, const std::string& text)
{
    auto* edit = find_as<QLineEdit>(id);
    if (edit == nullptr || !edit->isVisible() || !edit->isEnabled()) {
        qWarning("no usable edit c%d", id);
        return false;
    }
    // The click gives the edit focus and Ctrl+A selects its whole text, so the typed text replaces
    // it; an empty text deletes the selection with Backspace, since typing nothing would change
    // nothing.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.empty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, QString::fromStdString(text));
    // false when the edit ends up with a different text than asked for, for example when it
    // rejected or changed some of the keys.
    return edit->text().toStdString() == text;
}

bool product_session::key(int id, int qt_key)
{
    QWidget* widget = find(id);
    if (widget == nullptr) {
        qWarning("no control c%d", id);
        return false;
    }
    // The key goes to the control even when it is hidden or disabled; only a missing control
    // returns false.
    QTest::keyClick(widget, static_cast<Qt::Key>(qt_key));
    return true;
}

bool product_session::check(int id, bool on)
{
    auto* box = find_as<QAbstractButton>(id);
    if (box == nullptr) {
        qWarning("no check box c%d", id);
        return false;
    }
    // Short-circuit: a box already in the state asked for is not clicked. Otherwise it is clicked
    // and checked again, so a checked radio button asked to clear returns false.
    return (box->isChecked() == on || click(id)) && box->isChecked() == on;
}

bool product_session::fill_files(const std::string& source, const std::string& destination,
                                 const std::string& password)
{
    // Next is pressed only from the welcome page; any page other than the files page then stops
    // the fill.
    if (page() == welcome_page::kId && !next())
        return false;
    if (page() != sel_file_page::kId) {
        qWarning("not on the files page");
        return false;
    }
    // "Use password" is set to whether a password was given, and the password is typed only then.
    return type(kSource, source) && type(kDestination, destination) && check(kUsePassword, !password.empty()) &&
           (password.empty() || type(kPassword, password));
}

bool product_session::files(const std::string& source, const std::string& destination, const std::string& password)
{
    return fill_files(source, destination, password) && next();
}

bool product_session::range(const page_range_ids& ids, const std::string& text)
{
    if (text.empty())
        return click(ids.all);
    return click(ids.pages) && type(ids.edit, text);
}

bool product_session::cancel_mid_run(std::uint64_t pages, int run_timeout)
{
    const convertor_pages& list = product().description.convertor->pages();
    // The predicate reads the atomic pages_done while qWaitFor keeps processing events; the run
    // must also still be on the progress page.
    if (!QTest::qWaitFor([&] { return list.pages_done.load() >= pages; }, run_timeout) ||
        page() != progress_page::kId) {
        qWarning("the run did not reach page %llu", static_cast<unsigned long long>(pages));
        return false;
    }
    snap("105-running");
    bool asked = false;
    // The handler captures the local `asked` by reference and is cleared before every return
    // below; the answers are replaced by a single Yes, so any queued answers are dropped.
    fake().on_box = [&asked](const fake_gui_services::box&) { asked = true; };
    fake().answers = {true};
    const bool cancelled = cancel();
    // The window is waited for only when the Cancel click succeeded, for at most kCloseLimit.
    const bool closed = cancelled && QTest::qWaitFor([this] { return !shell().isVisible(); }, kCloseLimit);
    fake().on_box = nullptr;
    if (!asked) {
        qWarning("Cancel asked no question");
        return false;
    }
    if (!closed) {
        qWarning("the window did not close after Yes");
        return false;
    }
    return true;
}

bool product_session::wait_for_end(int ms)
{
    const int completion = product().description.completion_page_id;
    // The failure text is looked up on the progress page by its id whatever page is showing now,
    // so the wait can end on either outcome.
    QWidget* failure = shell().page_by_id(progress_page::kId)->control(progress_page::kFailureText);
    return QTest::qWaitFor([&] { return page() == completion || failure->isVisible(); }, ms);
}


// The factory reads XDG_CONFIG_HOME when product_session calls it, which is after the base
// constructor has set it, so the help folder lies under this session's settings folder.
session::session(const std::function<void(test_product&)>& setup)
    : product_session([&setup] {
          // The settings folder is the session's when the product is made.
          auto product = std::make_unique<test_product>(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() +
                                                        "/help");
          if (setup)
              setup(*product);
          return product;
      })
{
}

bool session::start_run(const std::string& source, const std::string& destination, const std::string& range)
{
    // files() has already pressed Next, so page 107 must follow; the range is then set and the run
    // has to reach page 105.
    if (!files(source, destination) || page() != 107) {
        warn("the files page was not passed");
        return false;
    }
    return product_session::range(range) && next() && page() == 105;
}

} // namespace gui_test
