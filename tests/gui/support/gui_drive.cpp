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
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace gui_test {

namespace {

constexpr int kCloseTimeout = 10000;  // milliseconds a session waits for its window to close
constexpr int kIndicatorX = 8;        // pixels from the left: a check box's indicator

void warn(const std::string& text)
{
    qWarning("%s", text.c_str());
}

} // namespace

std::string corpus(const char* name)
{
    return std::string(TESSALY_CORPUS_DIR) + "/" + name;
}

test_product::test_product(const std::string& help_folder)
{
    describe_convertor(description, convertor, convertor.pages());
    description.title_format = "Testor %d.%d %s";
    description.version_major = 1;
    description.version_minor = 0;
    description.password = [this] { return convertor.password; };
    description.set_password = [this](const std::string& password) { convertor.password = password; };
    description.open_on_exit = [this] { return convertor.open_on_exit; };
    description.set_open_on_exit = [this](bool open) { convertor.open_on_exit = open; };
    description.dest_label = "Test &document name:";
    description.dest_extension = "txt";
    description.dest_filter = "Text Documents (*.txt);;All Files (*)";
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
    if (!folder_.empty())
        QDir().mkpath(QString::fromStdString(folder_));
}

void shots::take(QWidget& widget, const std::string& what)
{
    if (!enabled())
        return;
    const bool was_visible = widget.isVisible();
    if (!was_visible)
        widget.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.adjustSize();
    char number[16];
    std::snprintf(number, sizeof number, "%02d", ++count_);
    const std::string file = folder_ + "/" + prefix_ + "-" + number + "-" + what + ".png";
    // The window's caption above its picture: offscreen windows have no
    // frame to show it.
    const QPixmap body = widget.grab();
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
}

void shots::attach(wizard_shell& shell, fake_gui_services& services)
{
    if (!enabled())
        return;
    QObject::connect(&shell, &wizard_shell::page_shown, &shell,
                     [this, &shell](int id) { take(shell, std::to_string(id)); });
    services.on_shown = [this](QWidget& shown, const std::string& name) { take(shown, name); };
}

// ---- Session ----------------------------------------------------------------

namespace {

std::string shot_prefix()
{
    std::string prefix = QCoreApplication::applicationName().toStdString();
    if (const char* test = QTest::currentTestFunction())
        prefix += std::string("-") + test;
    if (const char* tag = QTest::currentDataTag())
        prefix += std::string("-") + tag;
    for (char& c : prefix) {
        if (c == ' ' || c == '/' || c == '"')
            c = '_';
    }
    return prefix;
}

} // namespace

session::session(const std::function<void(test_product&)>& setup)
    : old_config_(qgetenv("XDG_CONFIG_HOME")), handler_(reporter_), shots_(shot_prefix())
{
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    help_folder_ = config_.path().toStdString() + "/help";
    product_ = std::make_unique<test_product>(help_folder_);
    if (setup)
        setup(*product_);
    window_ = std::make_unique<wizard_window>(product_->description);
    window_->add_standard_pages();
    shots_.attach(window_->shell(), services_);
    window_->shell().start();
    QApplication::setActiveWindow(&window_->shell());
    if (!QTest::qWaitForWindowActive(&window_->shell()))
        warn("the wizard's window did not become active");
}

session::~session()
{
    close_and_wait();
    window_.reset();
    product_.reset();
    if (old_config_.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old_config_);
}

void session::close_and_wait()
{
    if (!window_)
        return;
    wizard_shell& s = window_->shell();
    if (s.isVisible() && !s.closing())
        s.close_wizard(0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseTimeout);
    while (s.isVisible() && std::chrono::steady_clock::now() < end)
        QTest::qWait(5);
    if (s.isVisible())
        warn("the wizard's window did not close");
}

std::string session::out(const std::string& name) const
{
    return output_.path().toStdString() + "/" + name;
}

int session::page()
{
    if (!shell().isVisible())
        return 0;
    wizard_page* current = shell().current_page();
    return current == nullptr ? 0 : current->id();
}

QWidget* session::find(int id)
{
    // The sheet's buttons, then the current page's controls.
    if (QWidget* own = shell().button(id))
        return own;
    if (wizard_page* current = shell().current_page())
        return current->control(id);
    return nullptr;
}

bool session::shows(int id)
{
    QWidget* widget = find(id);
    return widget != nullptr && widget->isVisible();
}

bool session::click(int id)
{
    QWidget* widget = find(id);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button == nullptr) {
        warn("no button c" + std::to_string(id));
        return false;
    }
    if (!button->isVisible() || !button->isEnabled()) {
        warn("button c" + std::to_string(id) + " is hidden or disabled");
        return false;
    }
    // Check boxes and radio buttons are clicked on their indicator (a wide
    // one reacts only on its indicator and text), buttons in their middle.
    QPoint where = button->rect().center();
    if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr)
        where.setX(std::min(kIndicatorX, where.x()));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, where);
    return true;
}

bool session::type(int id, const std::string& text)
{
    auto* edit = qobject_cast<QLineEdit*>(find(id));
    if (edit == nullptr || !edit->isVisible() || !edit->isEnabled()) {
        warn("no usable edit c" + std::to_string(id));
        return false;
    }
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.empty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, QString::fromStdString(text));
    return edit->text().toStdString() == text;
}

bool session::key(int id, int qt_key)
{
    QWidget* widget = find(id);
    if (widget == nullptr) {
        warn("no control c" + std::to_string(id));
        return false;
    }
    QTest::keyClick(widget, static_cast<Qt::Key>(qt_key));
    return true;
}

bool session::files(const std::string& source, const std::string& destination, const std::string& password)
{
    if (page() == 103 && !next())
        return false;
    if (page() != 104) {
        warn("not on the files page");
        return false;
    }
    if (!type(kSource, source) || !type(kDestination, destination))
        return false;
    auto* use = find_as<QCheckBox>(kUsePassword);
    if (use != nullptr && use->isChecked() != !password.empty() && !click(kUsePassword))
        return false;
    if (!password.empty() && !type(kPassword, password))
        return false;
    return next();
}

bool session::start_run(const std::string& source, const std::string& destination, const std::string& range)
{
    if (!files(source, destination) || page() != 107) {
        warn("the files page was not passed");
        return false;
    }
    if (range.empty()) {
        if (!click(kAll))
            return false;
    } else if (!click(kListed) || !type(kRange, range)) {
        return false;
    }
    return next() && page() == 105;
}

} // namespace gui_test
