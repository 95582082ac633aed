#include "product_drive.h"

#include "g_pages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <utility>

namespace gui_test {

namespace {

constexpr int kAgentTimeout = 120000;  // milliseconds an agent may run
constexpr int kCloseTimeout = 30000;   // milliseconds a session waits for its window to close
constexpr int kIndicatorX = 8;         // pixels from the left: a check box's indicator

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

// ---- Files ---------------------------------------------------------------------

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

// ---- Agents --------------------------------------------------------------------

int run_agent(const std::string& program, const std::vector<std::string>& options, const std::string& config_folder)
{
    QTemporaryDir own_config;
    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config_folder.empty() ? own_config.path()
                                                                : QString::fromStdString(config_folder));
    agent.setProcessEnvironment(environment);
    QStringList arguments;
    for (const std::string& option : options)
        arguments << QString::fromStdString(option);
    agent.start(QString::fromStdString(program), arguments);
    if (!agent.waitForFinished(kAgentTimeout) || agent.exitStatus() != QProcess::NormalExit) {
        qWarning("%s did not run to its end", program.c_str());
        return -1;
    }
    if (agent.exitCode() != 0)
        qWarning("%s: %s", program.c_str(), agent.readAllStandardOutput().constData());
    return agent.exitCode();
}

// ---- The process around a run ----------------------------------------------------

scoped_environment::scoped_environment(const char* name, const std::string& value)
    : name_(name), old_(qgetenv(name))
{
    qputenv(name, QByteArray::fromStdString(value));
}

scoped_environment::~scoped_environment()
{
    if (old_.isNull())
        qunsetenv(name_);
    else
        qputenv(name_, old_);
}

file_size_limit::file_size_limit(rlim_t bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) {
        qWarning("getrlimit(RLIMIT_FSIZE) failed");
        return;
    }
    armed_ = true;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!active_)
        qWarning("setrlimit(RLIMIT_FSIZE) failed");
}

file_size_limit::~file_size_limit()
{
    if (!armed_)
        return;
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
}

stall_meter::stall_meter(std::string what) : what_(std::move(what))
{
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { worst_ = std::max(worst_, clock_.restart()); });
    timer_.start(kTickMs);
}

stall_meter::~stall_meter()
{
    qInfo("largest gap of the event loop (%s): %lld ms", what_.c_str(), static_cast<long long>(worst()));
}

qint64 stall_meter::worst() const
{
    return std::max(worst_, clock_.elapsed());
}

std::string stall_meter::report() const
{
    return std::to_string(worst()) + " ms without a tick of the event loop";
}

// ---- The product session -----------------------------------------------------------

product_session::product_session(const factory& make, const std::string& config_folder, const std::string& label)
    : old_config_(qgetenv("XDG_CONFIG_HOME")), handler_(reporter_), shots_(shot_prefix(label))
{
    config_path_ = config_folder.empty() ? config_.path().toStdString() : config_folder;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_path_));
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
    if (!close_and_wait())
        QTest::qFail("the wizard's window did not close", __FILE__, __LINE__);
    window_.reset();
    product_.reset();
    if (old_config_.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old_config_);
}

std::string product_session::out(const std::string& name) const
{
    return output_.path().toStdString() + "/" + name;
}

bool product_session::close_and_wait()
{
    if (!window_)
        return true;
    wizard_shell& s = window_->shell();
    if (s.isVisible() && !s.closing())
        s.close_wizard(0);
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
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.empty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, QString::fromStdString(text));
    return edit->text().toStdString() == text;
}

bool product_session::check(int id, bool on)
{
    auto* box = find_as<QAbstractButton>(id);
    if (box == nullptr) {
        qWarning("no check box c%d", id);
        return false;
    }
    return (box->isChecked() == on || click(id)) && box->isChecked() == on;
}

bool product_session::fill_files(const std::string& source, const std::string& destination,
                                 const std::string& password)
{
    if (page() == welcome_page::kId && !next())
        return false;
    if (page() != sel_file_page::kId) {
        qWarning("not on the files page");
        return false;
    }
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

bool product_session::wait_for_end(int ms)
{
    const int completion = product().description.completion_page_id;
    QWidget* failure = shell().page_by_id(progress_page::kId)->control(progress_page::kFailureText);
    return QTest::qWaitFor([&] { return page() == completion || failure->isVisible(); }, ms);
}

} // namespace gui_test
