// Driving a product wizard (its own product struct, pages and convertor)
// as a person would, with the scripted services: the product-wizard
// counterpart of gui_test::session, for the product suites. A session
// may share the settings folder of an earlier one (a second start of the
// same wizard).
#pragma once

#include "gui_drive.h"

#include <QApplication>
#include <QPushButton>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace gui_test {

// A file that cannot be opened yields an empty string, just like an empty file.
inline std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that is closed at the end of the statement, so the bytes are
    // written before the call returns; a file that fails to open is silently skipped.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, hidden ones included.
inline QStringList folder_entries(const std::string& folder)
{
    // NoDotAndDotDot drops "." and "..", so an empty folder gives an empty list.
    return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Runs an agent with its own settings folder; its exit status.
inline int run_agent(const std::string& program, const std::vector<std::string>& options,
                     const std::string& config_folder)
{
    QProcess agent;
    // The agent inherits the whole environment, with only XDG_CONFIG_HOME changed, so its settings
    // are read from and stored in config_folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config_folder));
    agent.setProcessEnvironment(environment);
    QStringList arguments;
    for (const std::string& option : options)
        arguments << QString::fromStdString(option);
    agent.start(QString::fromStdString(program), arguments);
    // A run that lasts longer than 60000 ms returns -1 instead of an exit code.
    if (!agent.waitForFinished(60000))
        return -1;
    return agent.exitCode();
}

// Product must be default-constructible and have a `description` that wizard_window accepts, with
// an add_pages member that can be tested and called on the window.
template <class Product>
class product_session {
public:
    // config_folder: the settings folder; empty for a fresh one.
    explicit product_session(const std::string& config_folder = {})
        : old_config_(qgetenv("XDG_CONFIG_HOME")), handler_(reporter_), shots_(shot_name())
    {
        // An empty config_folder uses this session's temporary folder; passing an earlier
        // session's config_folder() lets the wizard start again over the settings it stored.
        config_path_ = config_folder.empty() ? config_.path().toStdString() : config_folder;
        // Set before the product is made, so its constructor and its convertor read settings from
        // this folder.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_path_));
        product_ = std::make_unique<Product>();
        window_ = std::make_unique<wizard_window>(product_->description);
        if (product_->description.add_pages)
            product_->description.add_pages(*window_);
        else
            window_->add_standard_pages();
        // The pictures are attached before start(), so the first page_shown is pictured too.
        shots_.attach(window_->shell(), services_);
        window_->shell().start();
        QApplication::setActiveWindow(&window_->shell());
        // QTest keyboard input reaches only the active window; a failure here only warns.
        if (!QTest::qWaitForWindowActive(&window_->shell()))
            qWarning("the wizard's window did not become active");
    }
    ~product_session() { end(); }
    product_session(const product_session&) = delete;
    product_session& operator=(const product_session&) = delete;

    // Closes the window and drops the product (its convertor stores the
    // settings).
    void end()
    {
        // After the first call product_ is null, so the destructor's call to end() does nothing.
        if (!product_)
            return;
        close_and_wait();
        // The window is destroyed before the product, the reverse of their construction.
        window_.reset();
        product_.reset();
        // isNull tells an unset variable from an empty one, so the variable is restored exactly as
        // it was.
        if (old_config_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", old_config_);
    }

    Product& product() { return *product_; }
    fake_gui_services& fake() { return services_; }
    wizard_shell& shell() { return window_->shell(); }
    const std::string& config_folder() const { return config_path_; }
    std::string out(const std::string& name) const { return output_.path().toStdString() + "/" + name; }
    void snap(const std::string& what) { shots_.take(shell(), what); }

    int page()
    {
        // 0 once the window is hidden, as well as when no page is current.
        if (!shell().isVisible())
            return 0;
        wizard_page* current = shell().current_page();
        return current == nullptr ? 0 : current->id();
    }
    QWidget* find(int id)
    {
        // The shell's own buttons take precedence over a page control with the same id; controls
        // of pages that are not current are never found.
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

    [[nodiscard]] bool click(int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(find(id));
        // The click is sent as real mouse events, so it has the same effects as a user's click and
        // needs a visible, enabled button.
        if (button == nullptr || !button->isVisible() || !button->isEnabled()) {
            qWarning("button c%d is missing, hidden or disabled", id);
            return false;
        }
        QPoint where = button->rect().center();
        // A 200-pixel-wide check box has its centre at x 100 and is clicked at x 8; one only 6
        // pixels wide is clicked at x 3.
        if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr)
            where.setX(std::min(kIndicatorX, where.x()));
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, where);
        return true;
    }
    [[nodiscard]] bool type(int id, const std::string& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(find(id));
        if (edit == nullptr || !edit->isVisible() || !edit->isEnabled()) {
            qWarning("no usable edit c%d", id);
            return false;
        }
        // The click focuses the edit and Ctrl+A selects its whole text, so the typed text replaces
        // it; an empty text deletes the selection with Backspace.
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.empty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, QString::fromStdString(text));
        // false when the edit ended up with a different text than asked for.
        return edit->text().toStdString() == text;
    }
    // Checks or unchecks a check box by clicking it when needed.
    [[nodiscard]] bool set_check(int id, bool on)
    {
        auto* box = find_as<QCheckBox>(id);
        // Short-circuit: a box already in the state asked for is not clicked; otherwise it is
        // clicked and checked again. Anything that is not a QCheckBox gives false.
        return box != nullptr && (box->isChecked() == on || click(id)) && box->isChecked() == on;
    }
    [[nodiscard]] bool next() { return click(wizard_shell::kNext); }
    [[nodiscard]] bool back() { return click(wizard_shell::kBack); }
    [[nodiscard]] bool cancel() { return click(wizard_shell::kCancel); }

    // The files page's source, password and destination typed in.
    [[nodiscard]] bool fill_files(const std::string& source, const std::string& destination,
                                  const std::string& password)
    {
        // Next is pressed only from page 103; after that the fill goes on only on page 104.
        if (page() == 103 && !next())
            return false;
        // "Use password" is checked only for a non-empty password, and the password is typed only
        // then.
        return page() == 104 && type(kSource, source) && type(kDestination, destination) &&
               set_check(kUsePassword, !password.empty()) && (password.empty() || type(kPassword, password));
    }
    // A page range: the "All" radio for the empty text, else the list.
    [[nodiscard]] bool fill_range(int all, int listed, int edit, const std::string& range)
    {
        // An empty text clicks the `all` control; otherwise `listed` is clicked and the text typed
        // into `edit`.
        if (range.empty())
            return click(all);
        return click(listed) && type(edit, range);
    }

    void close_and_wait()
    {
        wizard_shell& s = shell();
        // A close is asked for only when the window is visible and not already closing, so a
        // second call does not ask again; nothing is returned, so callers check page().
        if (s.isVisible() && !s.closing())
            s.close_wizard(0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every 5 ms for up to 10 seconds while qWait processes events, which lets the close
        // finish.
        while (s.isVisible() && std::chrono::steady_clock::now() < end)
            QTest::qWait(5);
    }

private:
    static constexpr int kIndicatorX = 8;  // pixels from the left: a check box's indicator

    static std::string shot_name()
    {
        // "<application>-<test>-<row>" with spaces, slashes, double quotes and commas turned into
        // '_': a row named "big file" gives "...-big_file".
        std::string prefix = QCoreApplication::applicationName().toStdString();
        if (const char* test = QTest::currentTestFunction())
            prefix += std::string("-") + test;
        if (const char* tag = QTest::currentDataTag())
            prefix += std::string("-") + tag;
        for (char& c : prefix) {
            if (c == ' ' || c == '/' || c == '"' || c == ',')
                c = '_';
        }
        return prefix;
    }

    // Members are built in declaration order: config_ exists before config_path_ is set in the
    // body, and reporter_ before handler_, which is built over it.
    QTemporaryDir config_;
    QTemporaryDir output_;
    std::string config_path_;
    QByteArray old_config_;
    wizard_reporter reporter_;
    error_handler handler_;
    fake_gui_services services_;
    std::unique_ptr<Product> product_;
    std::unique_ptr<wizard_window> window_;
    shots shots_;
};

} // namespace gui_test
