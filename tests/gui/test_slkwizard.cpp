// slkwizard driven through its window as a person would: every page on
// corpus documents with the HTML files compared to SLKAGENT's, the
// refusals of the files and settings pages, the settings kept for the next
// start, a cancelled and a failing run, and "Open on exit".
#include "gui_drive.h"
#include "slk_shel.h"

#include "g_pages.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

using namespace gui_test;
namespace fs = std::filesystem;

namespace {

constexpr int kSingleHtml = 1204;
constexpr int kDrawings = 1202;
constexpr int kPictures = 1203;
constexpr int kAllPages = 1331;
constexpr int kListedPages = 1332;

constexpr int kRunTimeout = 60000;  // milliseconds a conversion may take
constexpr int kCloseLimit = 1000;   // milliseconds from Yes to the closed window
constexpr int kStallLimit = 250;    // milliseconds without a tick of the event loop

const char kNotAFolder[] = "You should enter path to the resulting HTML files, not a file name";
const char kFinishText[] = "HTML format successfully.";

// A corpus path as the wizard shows it once made absolute.
std::string shown(const std::string& path)
{
    return fs::path(path).lexically_normal().string();
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folder_files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        files[it->path().filename().string()] = read_file(it->path().string());
    return files;
}

// The largest gap between ticks of a 10 ms timer while it lives.
class stall_meter {
public:
    stall_meter()
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { worst_ = std::max(worst_, clock_.restart()); });
        timer_.start(10);
    }
    qint64 worst() const { return worst_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 worst_ = 0;
};

// The settings a run is made with, as the wizard's controls and as
// SLKAGENT's switches.
struct html_settings {
    std::string range;
    std::string password;
    bool single = false;
    bool drawings = true;
    bool pictures = true;
};

// SLKAGENT with its own settings folder; its exit status.
int run_agent(const std::string& source, const std::string& folder, const html_settings& settings)
{
    QTemporaryDir config;
    QStringList arguments{QString::fromStdString("--src=" + source), QString::fromStdString("--dest=" + folder)};
    if (!settings.range.empty())
        arguments << QString::fromStdString("--pages=" + settings.range);
    if (!settings.password.empty())
        arguments << QString::fromStdString("--pswd=" + settings.password);
    if (settings.single)
        arguments << "--single";
    if (!settings.drawings)
        arguments << "--no_graph";
    if (!settings.pictures)
        arguments << "--no_pict";
    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    agent.setProcessEnvironment(environment);
    agent.start(SLKAGENT_PATH, arguments);
    if (!agent.waitForFinished(kRunTimeout))
        return -1;
    return agent.exitCode();
}

// One slkwizard window over the real product, its settings in `config`
// (a folder a later window of the same test may share).
class html_session {
public:
    explicit html_session(const QString& config)
        : old_config_(qgetenv("XDG_CONFIG_HOME")), handler_(reporter_), shots_(shot_prefix())
    {
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        product_ = std::make_unique<selkin::slk_wizard>();
        window_ = std::make_unique<wizard_window>(product_->description);
        window_->add_standard_pages();
        shots_.attach(window_->shell(), services_);
        window_->shell().start();
        QApplication::setActiveWindow(&window_->shell());
        if (!QTest::qWaitForWindowActive(&window_->shell()))
            qWarning("the wizard's window did not become active");
    }
    ~html_session()
    {
        close_and_wait();
        window_.reset();
        product_.reset();
        if (old_config_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", old_config_);
    }
    html_session(const html_session&) = delete;
    html_session& operator=(const html_session&) = delete;

    selkin::slk_wizard_convertor& convertor() { return product_->convertor; }
    fake_gui_services& fake() { return services_; }
    wizard_shell& shell() { return window_->shell(); }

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
    bool checked(int id)
    {
        auto* button = find_as<QAbstractButton>(id);
        return button != nullptr && button->isChecked();
    }
    std::string text(int id)
    {
        auto* edit = find_as<QLineEdit>(id);
        return edit == nullptr ? std::string() : edit->text().toStdString();
    }

    [[nodiscard]] bool click(int id)
    {
        auto* button = find_as<QAbstractButton>(id);
        if (button == nullptr || !button->isVisible() || !button->isEnabled()) {
            qWarning("no usable button c%d", id);
            return false;
        }
        QPoint where = button->rect().center();
        if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr)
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
    [[nodiscard]] bool next() { return click(wizard_shell::kNext); }
    [[nodiscard]] bool set_check(int id, bool on) { return checked(id) == on || click(id); }

    // Welcome -> files page, the fields typed, Next.
    [[nodiscard]] bool files(const std::string& source, const std::string& folder, const std::string& password = {})
    {
        if (page() == 103 && !next())
            return false;
        if (page() != 104 || !type(kSource, source) || !type(kDestination, folder))
            return false;
        if (!set_check(kUsePassword, !password.empty()))
            return false;
        if (!password.empty() && !type(kPassword, password))
            return false;
        return next();
    }
    // The settings page filled in and left with Next.
    [[nodiscard]] bool settings(const html_settings& settings)
    {
        if (page() != 107)
            return false;
        if (settings.range.empty()) {
            if (!click(kAllPages))
                return false;
        } else if (!click(kListedPages) || !type(kRange, settings.range)) {
            return false;
        }
        return set_check(kSingleHtml, settings.single) && set_check(kDrawings, settings.drawings) &&
               set_check(kPictures, settings.pictures) && next();
    }
    // Waits for the end of the run: the completion page or the failure.
    bool wait_for_end()
    {
        QElapsedTimer clock;
        clock.start();
        while (page() == 105 && !shell().page_by_id(progress_page::kId)->control(kFailureText)->isVisible() &&
               clock.elapsed() < kRunTimeout)
            QTest::qWait(20);
        return page() != 105 || clock.elapsed() < kRunTimeout;
    }
    // A picture of the window now (WIZARD_SHOTS), named by `what`.
    void snap(const std::string& what) { shots_.take(shell(), what); }
    void close_and_wait()
    {
        if (!window_)
            return;
        wizard_shell& s = window_->shell();
        if (s.isVisible() && !s.closing())
            s.close_wizard(0);
        QElapsedTimer clock;
        clock.start();
        while (s.isVisible() && clock.elapsed() < 10000)
            QTest::qWait(5);
    }

private:
    static std::string shot_prefix()
    {
        std::string prefix = "slkwizard";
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

    QByteArray old_config_;
    wizard_reporter reporter_;
    error_handler handler_;
    fake_gui_services services_;
    std::unique_ptr<selkin::slk_wizard> product_;
    std::unique_ptr<wizard_window> window_;
    shots shots_;
};

}  // namespace

class slkwizard_test : public QObject {
    Q_OBJECT
private slots:
    void every_page_gives_the_agents_files_data();
    void every_page_gives_the_agents_files();
    void the_proposal_is_a_folder_named_after_the_source();
    void bad_inputs_keep_the_page_data();
    void bad_inputs_keep_the_page();
    void settings_come_back_in_the_next_wizard();
    void cancel_mid_run_leaves_no_files_data();
    void cancel_mid_run_leaves_no_files();
    void failure_after_the_last_page_is_no_success();
};

void slkwizard_test::every_page_gives_the_agents_files_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("drawings");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<bool>("open");
    QTest::newRow("eu all, page files") << "eu-001.pdf" << "" << "" << false << true << true << true;
    QTest::newRow("eu 3,1, single, no drawings") << "eu-001.pdf" << "3,1" << "" << true << false << true << true;
    QTest::newRow("links all, single") << "federal-register-2020-17221.pdf" << "" << "" << true << true << true
                                       << false;
    QTest::newRow("links 3,1, no pictures") << "federal-register-2020-17221.pdf" << "3,1" << "" << false << true
                                            << false << true;
    QTest::newRow("encrypted all") << "encrypted.pdf" << "" << "userpassword" << false << true << true << true;
    // Six options at most for SLKAGENT: the password, the range and two switches.
    QTest::newRow("encrypted 3,1, single, no pictures")
        << "encrypted.pdf" << "3,1" << "userpassword" << true << true << false << true;
}

// The whole path: welcome, files, settings, progress, completion, Finish;
// the folder holds exactly what SLKAGENT writes for the same settings, and
// Finish opens its index.html when asked to.
void slkwizard_test::every_page_gives_the_agents_files()
{
    QFETCH(QString, document);
    QFETCH(QString, range);
    QFETCH(QString, password);
    QFETCH(bool, single);
    QFETCH(bool, drawings);
    QFETCH(bool, pictures);
    QFETCH(bool, open);
    const html_settings settings{range.toStdString(), password.toStdString(), single, drawings, pictures};
    const std::string source = corpus(document.toStdString().c_str());
    QTemporaryDir config;
    QTemporaryDir output;
    const std::string folder = output.path().toStdString() + "/wizard/html";
    const std::string agent_folder = output.path().toStdString() + "/agent";

    html_session s(config.path());
    QCOMPARE(s.shell().windowTitle(), QString("Selkin 3.3 "));
    QVERIFY(s.files(source, folder, settings.password));
    QCOMPARE(s.page(), 107);
    // The folder is made by the run, not by Next.
    QVERIFY(!fs::exists(folder));
    QVERIFY(s.settings(settings));
    QVERIFY(s.wait_for_end());
    QCOMPARE(s.page(), 106);
    QVERIFY(s.fake().boxes.empty());
    QVERIFY(s.set_check(kOpenOnExit, open));
    QVERIFY(s.click(wizard_shell::kFinish));
    QTRY_COMPARE(s.page(), 0);
    if (open)
        QCOMPARE(s.fake().opened, std::vector<std::string>{folder + "/index.html"});
    else
        QVERIFY(s.fake().opened.empty());

    QCOMPARE(run_agent(source, agent_folder, settings), 0);
    const auto wizard_files = folder_files(folder);
    const auto agent_files = folder_files(agent_folder);
    QVERIFY(!wizard_files.empty());
    QCOMPARE(wizard_files.size(), agent_files.size());
    for (const auto& [name, bytes] : agent_files) {
        const auto found = wizard_files.find(name);
        QVERIFY2(found != wizard_files.end(), name.c_str());
        QVERIFY2(found->second == bytes, name.c_str());
    }
    if (single) {
        // index.html and the pictures only.
        for (const auto& entry : wizard_files) {
            const std::string& name = entry.first;
            QVERIFY2(name == "index.html" || (name.rfind("page_", 0) == 0 && name.size() > 4 &&
                                              name.compare(name.size() - 4, 4, ".jpg") == 0),
                     name.c_str());
        }
    }
    QVERIFY(wizard_files.count("index.html") == 1);
}

void slkwizard_test::the_proposal_is_a_folder_named_after_the_source()
{
    QTemporaryDir config;
    html_session s(config.path());
    QVERIFY(s.next());
    QCOMPARE(s.page(), 104);
    QVERIFY(s.type(kDestination, ""));
    QVERIFY(s.type(kSource, corpus("eu-001.pdf")));
    QTest::keyClick(s.find(kSource), Qt::Key_Tab);
    QCOMPARE(s.text(kDestination), shown(corpus("eu-001")));
    // A destination already typed stays.
    QVERIFY(s.type(kDestination, "/tmp/kept"));
    QVERIFY(s.type(kSource, corpus("encrypted.pdf")));
    QTest::keyClick(s.find(kSource), Qt::Key_Tab);
    QCOMPARE(s.text(kDestination), std::string("/tmp/kept"));
}

void slkwizard_test::bad_inputs_keep_the_page_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("folder");  // "@" stands for the test's output folder
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("message");
    const QString eu = QString::fromStdString(corpus("eu-001.pdf"));
    const QString encrypted = QString::fromStdString(corpus("encrypted.pdf"));
    QTest::newRow("no source") << "" << "@/html" << "" << "" << 104 << "You should enter source file name";
    QTest::newRow("no destination") << eu << "" << "" << "" << 104 << "You should enter destination path";
    QTest::newRow("missing source") << "@/missing.pdf" << "@/html" << "" << "" << 104
                                    << "Source file does not exist.\nPlease verify the correct file name was given.";
    QTest::newRow("empty document") << QString::fromStdString(corpus("empty-0byte.pdf")) << "@/html" << "" << ""
                                    << 104 << "*";
    QTest::newRow("wrong password") << encrypted << "@/html" << "wrong" << "" << 104 << "*";
    // A password typed while "Use password" is unchecked does not count.
    QTest::newRow("password unchecked") << encrypted << "@/html" << "-userpassword" << "" << 104 << "*";
    QTest::newRow("a file") << eu << "@/file.txt" << "" << "" << 104 << kNotAFolder;
    QTest::newRow("a file in the way") << eu << "@/file.txt/html" << "" << "" << 104
                                       << "Cannot create the destination folder.\nPlease verify the correct path "
                                          "was given.";
    QTest::newRow("bad range") << eu << "@/html" << "" << "3-1" << 107 << "Invalid page range";
}

// Each refusal shows its box and keeps the page; nothing is created.
void slkwizard_test::bad_inputs_keep_the_page()
{
    QFETCH(QString, source);
    QFETCH(QString, folder);
    QFETCH(QString, password);
    QFETCH(QString, range);
    QFETCH(int, page);
    QFETCH(QString, message);
    QTemporaryDir config;
    QTemporaryDir output;
    const QString root = output.path();
    { std::ofstream(root.toStdString() + "/file.txt") << "not a folder"; }
    source.replace("@", root);
    folder.replace("@", root);

    html_session s(config.path());
    QVERIFY(s.next());
    if (page == 107) {
        QVERIFY(s.files(source.toStdString(), folder.toStdString()));
        QCOMPARE(s.page(), 107);
        QVERIFY(s.click(kListedPages));
        QVERIFY(s.type(kRange, range.toStdString()));
        QVERIFY(s.next());
    } else if (password.startsWith('-')) {
        QVERIFY(s.type(kSource, source.toStdString()));
        QVERIFY(s.type(kDestination, folder.toStdString()));
        QVERIFY(s.set_check(kUsePassword, true));
        QVERIFY(s.type(kPassword, password.mid(1).toStdString()));
        QVERIFY(s.set_check(kUsePassword, false));
        QVERIFY(s.next());
    } else {
        QVERIFY(s.files(source.toStdString(), folder.toStdString(), password.toStdString()));
    }
    QCOMPARE(s.page(), page);
    QCOMPARE(s.fake().boxes.size(), size_t{1});
    if (message != "*")
        QCOMPARE(QString::fromStdString(s.fake().boxes.front().text), message);
    else
        QVERIFY(!s.fake().boxes.front().text.empty());
    QVERIFY(!fs::exists(root.toStdString() + "/html"));
}

// Modes, switches, range, open on exit and folder come back in a second
// wizard; the password does not.
void slkwizard_test::settings_come_back_in_the_next_wizard()
{
    QTemporaryDir config;
    QTemporaryDir output;
    const std::string source = corpus("encrypted.pdf");
    const std::string folder = output.path().toStdString() + "/html";
    {
        html_session s(config.path());
        QVERIFY(s.files(source, folder, "userpassword"));
        QVERIFY(s.settings({"1,1", {}, true, false, true}));
        QVERIFY(s.wait_for_end());
        QCOMPARE(s.page(), 106);
        QVERIFY(s.set_check(kOpenOnExit, false));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_COMPARE(s.page(), 0);
    }
    html_session s(config.path());
    QVERIFY(s.next());
    QCOMPARE(s.text(kSource), shown(source));
    QCOMPARE(s.text(kDestination), folder);
    QVERIFY(!s.checked(kUsePassword));
    QCOMPARE(s.text(kPassword), std::string());
    QVERIFY(s.files(source, folder, "userpassword"));
    QCOMPARE(s.page(), 107);
    QVERIFY(s.checked(kListedPages));
    QCOMPARE(s.text(kRange), std::string("1,1"));
    QVERIFY(s.checked(kSingleHtml));
    QVERIFY(!s.checked(kDrawings));
    QVERIFY(s.checked(kPictures));
    QVERIFY(s.next());
    QVERIFY(s.wait_for_end());
    QCOMPARE(s.page(), 106);
    QVERIFY(!s.checked(kOpenOnExit));
}

// Cancel while pages are converted: the window keeps answering, closes
// soon after Yes, and what the run added is gone: the folders it made, the
// pages and pictures it wrote; a file that was there before stays.
void slkwizard_test::cancel_mid_run_leaves_no_files_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("folders made by the run") << false;
    QTest::newRow("an existing folder") << true;
}

void slkwizard_test::cancel_mid_run_leaves_no_files()
{
    QFETCH(bool, existing);
    QTemporaryDir config;
    QTemporaryDir output;
    const std::string made = output.path().toStdString() + "/made";
    const std::string folder = made + "/html";
    if (existing) {
        fs::create_directories(folder);
        std::ofstream(folder + "/notes.txt") << "kept";
    }
    html_session s(config.path());
    QVERIFY(s.files(corpus("reportlab-userguide.pdf"), folder));
    QVERIFY(s.settings({}));
    QCOMPARE(s.page(), 105);
    stall_meter meter;
    QTRY_VERIFY_WITH_TIMEOUT(s.convertor().pages().pages_done.load() >= 3, kRunTimeout);
    QCOMPARE(s.page(), 105);
    QVERIFY2(meter.worst() <= kStallLimit, std::to_string(meter.worst()).c_str());
    s.fake().answers = {true};
    QElapsedTimer clock;
    clock.start();
    QVERIFY(s.click(wizard_shell::kCancel));
    QTRY_VERIFY_WITH_TIMEOUT(s.page() == 0, kCloseLimit);
    QVERIFY(clock.elapsed() <= kCloseLimit);
    QVERIFY(s.convertor().pages().pages_done.load() < 134);
    if (existing) {
        QCOMPARE(folder_files(folder).size(), size_t{1});
        QCOMPARE(read_file(folder + "/notes.txt"), std::string("kept"));
    } else {
        QVERIFY(!fs::exists(made));
    }
    QVERIFY(s.fake().opened.empty());
}

// A write that fails after the pages (a file-size limit) ends on the
// progress page with the message, never on the completion page.
void slkwizard_test::failure_after_the_last_page_is_no_success()
{
    QTemporaryDir config;
    QTemporaryDir output;
    const std::string folder = output.path().toStdString() + "/html";
    html_session s(config.path());
    QVERIFY(s.files(corpus("eu-001.pdf"), folder));
    QCOMPARE(s.page(), 107);
    struct rlimit old_limit {};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 20 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool ran = s.settings({}) && s.wait_for_end();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    QVERIFY(ran);
    QCOMPARE(s.page(), 105);
    auto* failure = s.shell().page_by_id(progress_page::kId)->control<QLabel>(kFailureText);
    QVERIFY(failure->isVisible());
    s.snap("105-failed");
    QVERIFY(!failure->text().contains(kFinishText));
    QVERIFY(!s.fake().boxes.empty() || !failure->text().isEmpty());
    QVERIFY(s.find_as<QAbstractButton>(wizard_shell::kBack)->isEnabled());
    QVERIFY(!fs::exists(folder));
}

QTEST_MAIN(slkwizard_test)
#include "test_slkwizard.moc"
