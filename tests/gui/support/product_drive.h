// Driving a product wizard (the product's own description and convertor)
// through its window, as gui_drive's session drives the test wizard, and
// running the product's agent for the same settings to compare outputs.
//
// A product session uses the settings folder it is given, so a second
// session in the same test starts from what the first one stored.
#pragma once

#include "gui_drive.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <fstream>
#include <iterator>

namespace gui_test {

inline std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs an agent with its own settings folder; its exit status, -1 when it
// did not run to its end.
inline int run_agent(const std::string& program, const QStringList& arguments)
{
    QTemporaryDir config;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

class product_session {
public:
    using factory = std::function<std::unique_ptr<wizard_product>()>;

    // The product is made with XDG_CONFIG_HOME set to config_folder.
    product_session(const std::string& config_folder, const factory& make)
        : old_config_(qgetenv("XDG_CONFIG_HOME")), handler_(reporter_), shots_(prefix())
    {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_folder));
        product_ = make();
        window_ = std::make_unique<wizard_window>(product_->description);
        window_->add_standard_pages();
        shots_.attach(window_->shell(), services_);
        window_->shell().start();
        QApplication::setActiveWindow(&window_->shell());
        if (!QTest::qWaitForWindowActive(&window_->shell()))
            qWarning("the wizard's window did not become active");
    }

    // Closes the window and stores the settings (the product goes last).
    ~product_session() { end(); }
    product_session(const product_session&) = delete;
    product_session& operator=(const product_session&) = delete;

    void end()
    {
        if (!product_)
            return;
        close_and_wait();
        window_.reset();
        product_.reset();
        if (old_config_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", old_config_);
    }

    template <class P>
    P& product()
    {
        return static_cast<P&>(*product_);
    }
    fake_gui_services& fake() { return services_; }
    wizard_shell& shell() { return window_->shell(); }
    bool closed() { return !shell().isVisible(); }

    void close_and_wait()
    {
        if (!window_)
            return;
        wizard_shell& s = window_->shell();
        if (s.isVisible() && !s.closing())
            s.close_wizard(0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (s.isVisible() && std::chrono::steady_clock::now() < end)
            QTest::qWait(5);
        if (s.isVisible())
            qWarning("the wizard's window did not close");
    }

    int page()
    {
        if (!shell().isVisible())
            return 0;
        wizard_page* current = shell().current_page();
        return current == nullptr ? 0 : current->id();
    }
    QWidget* find(int id)
    {
        if (QWidget* own = shell().button(id))
            return own;
        if (wizard_page* current = shell().current_page())
            return current->control(id);
        return nullptr;
    }
    template <class W>
    W* find_as(int id)
    {
        return qobject_cast<W*>(find(id));
    }
    bool shows(int id)
    {
        QWidget* widget = find(id);
        return widget != nullptr && widget->isVisible();
    }
    std::string text(int id)
    {
        auto* edit = find_as<QLineEdit>(id);
        return edit == nullptr ? std::string("<none>") : edit->text().toStdString();
    }

    [[nodiscard]] bool click(int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(find(id));
        if (button == nullptr || !button->isVisible() || !button->isEnabled()) {
            qWarning("no usable button c%d", id);
            return false;
        }
        QPoint where = button->rect().center();
        if (button->inherits("QCheckBox") || button->inherits("QRadioButton"))
            where.setX(std::min(8, where.x()));
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, where);
        return true;
    }
    [[nodiscard]] bool type(int id, const std::string& text)
    {
        auto* edit = find_as<QLineEdit>(id);
        if (edit == nullptr || !edit->isVisible() || !edit->isEnabled()) {
            qWarning("no usable edit c%d", id);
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
    // Sets a check box by clicking it when it is not in the state asked.
    [[nodiscard]] bool check(int id, bool on)
    {
        auto* box = find_as<QAbstractButton>(id);
        return box != nullptr && (box->isChecked() == on || click(id)) && box->isChecked() == on;
    }
    [[nodiscard]] bool next() { return click(wizard_shell::kNext); }
    [[nodiscard]] bool back() { return click(wizard_shell::kBack); }
    [[nodiscard]] bool cancel() { return click(wizard_shell::kCancel); }

    // Welcome -> files page, the fields typed, Next.
    [[nodiscard]] bool files(const std::string& source, const std::string& destination,
                             const std::string& password = {})
    {
        if (page() == 103 && !next())
            return false;
        if (page() != 104)
            return false;
        if (!type(kSource, source) || !type(kDestination, destination) || !check(kUsePassword, !password.empty()))
            return false;
        if (!password.empty() && !type(kPassword, password))
            return false;
        return next();
    }
    // On the settings page: the range ("" for all).
    [[nodiscard]] bool range(const std::string& text)
    {
        if (text.empty())
            return click(kAll);
        return click(kListed) && type(kRange, text);
    }

    void snap(const std::string& what) { shots_.take(shell(), what); }

private:
    static std::string prefix()
    {
        std::string p = QCoreApplication::applicationName().toStdString();
        if (const char* test = QTest::currentTestFunction())
            p += std::string("-") + test;
        if (const char* tag = QTest::currentDataTag())
            p += std::string("-") + tag;
        for (char& c : p) {
            if (c == ' ' || c == '/' || c == '"' || c == ',')
                c = '_';
        }
        return p;
    }

    QByteArray old_config_;
    wizard_reporter reporter_;
    error_handler handler_;
    fake_gui_services services_;
    std::unique_ptr<wizard_product> product_;
    std::unique_ptr<wizard_window> window_;
    shots shots_;
};

} // namespace gui_test
