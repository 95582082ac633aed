// The word-processor wizard driven through its window as a person would:
// every page on corpus documents with the RTF document compared byte for
// byte with DVKAGENT's for the same settings, the two arrangements, the
// refusals of bad inputs, Cancel during a run, a run that cannot write its
// document, the settings kept from one wizard to the next and "Open on
// exit".
#include "dvk_shel.h"

#include "gui_drive.h"

#include "g_pages.h"
#include "pdf_agnt.h"
#include "pdf_doc.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

using namespace dvk_wizard_ids;
using gui_test::corpus;

namespace {

constexpr int kRunTimeout = 60000;   // milliseconds a whole conversion may take
constexpr int kCloseLimit = 1000;    // milliseconds from Yes to the closed window
constexpr int kStallLimit = 250;     // milliseconds without a tick of the event loop
constexpr int kCancelAfterPages = 2; // pages converted before Cancel
constexpr rlim_t kFileSizeLimit = 20 * 1024;  // bytes a file may grow to in the failing run

constexpr int kSource = 1003;
constexpr int kDestination = 1004;
constexpr int kPassword = 1005;
constexpr int kUsePassword = 1222;
constexpr int kBrowseSource = 1107;
constexpr int kBrowseDestination = 1104;
constexpr int kOpenOnExit = 1225;
constexpr int kFailureText = progress_page::kFailureText;
constexpr int kBar = 1321;

const char kTitle[] = "Dorvik 3.5 ";
const char kPdfPassword[] = "userpassword";
const char kOldContent[] = "{\\rtf1 the old document}\n";

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

QStringList entries(const std::string& folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// What a run is given: the files page's fields and switches, the settings
// page's arrangement and range.
struct run_settings {
    std::string source;
    std::string password;
    bool graphics = true;
    bool no_line_breaks = false;
    bool tables = true;
    bool exact = false;
    std::string range;
};

// DVKAGENT's document for the same settings, written under its own
// settings folder.
std::string agent_document(const run_settings& run, const std::string& folder)
{
    const std::string destination = folder + "/agent.doc";
    QStringList arguments{QString::fromStdString("--src=" + run.source),
                          QString::fromStdString("--dest=" + destination),
                          run.exact ? "--mode=1" : "--mode=2"};
    if (run.tables)
        arguments << "--tab";
    if (run.no_line_breaks)
        arguments << "--no_crlf";
    if (!run.graphics)
        arguments << "--no_graph";
    if (!run.password.empty())
        arguments << QString::fromStdString("--pswd=" + run.password);
    if (!run.range.empty())
        arguments << QString::fromStdString("--pages=" + run.range);
    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder + "/agent_config"));
    agent.setProcessEnvironment(environment);
    agent.start(DVKAGENT_PATH, arguments);
    if (!agent.waitForFinished(kRunTimeout) || agent.exitStatus() != QProcess::NormalExit || agent.exitCode() != 0) {
        qWarning("DVKAGENT failed: %s", agent.readAllStandardOutput().constData());
        return {};
    }
    return read_file(destination);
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

// "dvkwizard-<test>[-<row>][-<label>]".
std::string shot_prefix(const std::string& label)
{
    std::string prefix = "dvkwizard";
    if (const char* test = QTest::currentTestFunction())
        prefix += std::string("-") + test;
    if (const char* tag = QTest::currentDataTag())
        prefix += std::string("-") + tag;
    if (!label.empty())
        prefix += "-" + label;
    std::replace_if(prefix.begin(), prefix.end(), [](char c) { return c == ' ' || c == '/' || c == '"'; }, '_');
    return prefix;
}

// The wizard program's product and pages under a settings folder (its own,
// or one shared by two wizards of a test), the scripted services and the
// window on its first page. The label tells the pictures of two wizards
// of one test apart.
class session {
public:
    explicit session(const std::string& config = {}, const std::string& label = {})
        : old_config_(qgetenv("XDG_CONFIG_HOME")), handler_(reporter_), shots_(shot_prefix(label))
    {
        qputenv("XDG_CONFIG_HOME", config.empty() ? config_.path().toUtf8() : QByteArray(config.c_str()));
        product_ = std::make_unique<dvk_wizard>();
        window_ = std::make_unique<wizard_window>(product_->description);
        product_->description.add_pages(*window_);
        shots_.attach(window_->shell(), services_);
        window_->shell().start();
        QApplication::setActiveWindow(&window_->shell());
        if (!QTest::qWaitForWindowActive(&window_->shell()))
            qWarning("the wizard's window did not become active");
    }

    ~session()
    {
        close_and_wait();
        window_.reset();
        product_.reset();  // stores the settings
        if (old_config_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", old_config_);
    }
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    dorvik_convertor& convertor() { return product_->convertor(); }
    fake_gui_services& fake() { return services_; }
    wizard_shell& shell() { return window_->shell(); }
    std::string out(const std::string& name) const { return output_.path().toStdString() + "/" + name; }
    std::string config() const { return config_.path().toStdString(); }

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
        wizard_page* current = shell().current_page();
        return current == nullptr ? nullptr : current->control(id);
    }

    template <class W>
    W* find_as(int id)
    {
        return qobject_cast<W*>(find(id));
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
            where.setX(std::min(kIndicatorX, where.x()));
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

    // A check box to the given state, by a click when it differs.
    [[nodiscard]] bool set_box(int id, bool on)
    {
        auto* box = find_as<QCheckBox>(id);
        if (box == nullptr)
            return false;
        return (box->isChecked() == on || click(id)) && box->isChecked() == on;
    }

    [[nodiscard]] bool next() { return click(wizard_shell::kNext); }
    [[nodiscard]] bool back() { return click(wizard_shell::kBack); }
    [[nodiscard]] bool cancel() { return click(wizard_shell::kCancel); }

    // From the welcome page through the files page with these names and
    // switches; Next is pressed.
    [[nodiscard]] bool files(const run_settings& run, const std::string& destination)
    {
        if (page() == welcome_page::kId && !next())
            return false;
        if (page() != sel_file_page::kId)
            return false;
        if (!type(kSource, run.source) || !type(kDestination, destination))
            return false;
        if (!set_box(kUsePassword, !run.password.empty()))
            return false;
        if (!run.password.empty() && !type(kPassword, run.password))
            return false;
        if (!set_box(kGraphics, run.graphics) || !set_box(kNoLineBreaks, run.no_line_breaks) ||
            !set_box(kTables, run.tables))
            return false;
        return next();
    }

    // The settings page's arrangement and range; Next is pressed.
    [[nodiscard]] bool settings(const run_settings& run)
    {
        if (page() != settings_page::kId || !click(run.exact ? kExact : kFlowing))
            return false;
        if (run.range.empty())
            return click(kAll) && next();
        return click(kListed) && type(kRange, run.range) && next();
    }

    [[nodiscard]] bool start_run(const run_settings& run, const std::string& destination)
    {
        return files(run, destination) && settings(run) && page() == progress_page::kId;
    }

    void snap(const std::string& what) { shots_.take(shell(), what); }

    void close_and_wait()
    {
        if (!window_)
            return;
        wizard_shell& s = shell();
        if (s.isVisible() && !s.closing())
            s.close_wizard(0);
        QTRY_VERIFY_WITH_TIMEOUT(!s.isVisible(), kRunTimeout);
    }

private:
    static constexpr int kIndicatorX = 8;  // pixels from the left: a check box's indicator

    QTemporaryDir config_;
    QTemporaryDir output_;
    QByteArray old_config_;
    wizard_reporter reporter_;
    error_handler handler_;
    fake_gui_services services_;
    std::unique_ptr<dvk_wizard> product_;
    std::unique_ptr<wizard_window> window_;
    gui_test::shots shots_;
};

QString mode_text(session& s)
{
    return s.find_as<QLabel>(kModeText)->text();
}

// An environment variable set for one scope.
class environment_value {
public:
    environment_value(const char* name, const std::string& value) : name_(name), old_(qgetenv(name))
    {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~environment_value()
    {
        if (old_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, old_);
    }
    environment_value(const environment_value&) = delete;
    environment_value& operator=(const environment_value&) = delete;

private:
    const char* name_;
    QByteArray old_;
};

// The file-size limit of the process for one scope; a write past it fails
// with EFBIG instead of a signal.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
};

} // namespace

class dvkwizard_test : public QObject {
    Q_OBJECT
private slots:
    void every_page_gives_the_agents_document_data();
    void every_page_gives_the_agents_document();
    void exact_and_flowing_show_their_description_and_differ();
    void browsing_proposes_a_doc_file();
    void bad_inputs_keep_the_page_data();
    void bad_inputs_keep_the_page();
    void cancel_mid_run_leaves_no_document_and_no_picture();
    void a_document_too_large_to_write_keeps_the_old_one();
    void settings_round_trip_through_a_second_wizard();
};

void dvkwizard_test::every_page_gives_the_agents_document_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("range");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("graphics");
    QTest::addColumn<bool>("no_line_breaks");
    QTest::addColumn<bool>("tables");
    QTest::addColumn<bool>("open");
    // Seven agent options at most: a password or a range with all four
    // switches, not both.
    QTest::newRow("eu-001 all flowing") << "eu-001.pdf" << "" << "" << false << true << false << true << true;
    QTest::newRow("eu-001 3,1 exact all switches")
        << "eu-001.pdf" << "" << "3,1" << true << false << true << true << false;
    QTest::newRow("federal-register all exact") << "federal-register-2020-17221.pdf" << "" << "" << true << true
                                                << false << true << true;
    QTest::newRow("federal-register 3,1 flowing no tables")
        << "federal-register-2020-17221.pdf" << "" << "3,1" << false << true << true << false << false;
    QTest::newRow("encrypted all exact no graphics")
        << "encrypted.pdf" << kPdfPassword << "" << true << false << true << true << true;
    QTest::newRow("encrypted 3,1 flowing")
        << "encrypted.pdf" << kPdfPassword << "3,1" << false << true << false << true << false;
}

// Welcome, files (the ".doc" proposal beside the source), settings,
// progress and completion; Finish opens the document only when "Open on
// exit" stays checked.
void dvkwizard_test::every_page_gives_the_agents_document()
{
    QFETCH(QString, source);
    QFETCH(QString, password);
    QFETCH(QString, range);
    QFETCH(bool, exact);
    QFETCH(bool, graphics);
    QFETCH(bool, no_line_breaks);
    QFETCH(bool, tables);
    QFETCH(bool, open);
    const run_settings run{corpus(source.toUtf8().constData()), password.toStdString(), graphics, no_line_breaks,
                           tables, exact, range.toStdString()};

    session s;
    // Without an earlier destination the proposal lands in the documents
    // folder.
    const environment_value documents("XDG_DOCUMENTS_DIR", s.out(""));
    QCOMPARE(s.shell().windowTitle(), QString(kTitle));
    QVERIFY(s.next());
    QCOMPARE(s.page(), sel_file_page::kId);
    QVERIFY(s.type(kSource, run.source));
    QTest::keyClick(s.find(kSource), Qt::Key_Tab);
    const std::string name = std::filesystem::path(run.source).stem().string();
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString::fromStdString(s.out(name + ".doc")));

    const std::string destination = s.out("wizard.doc");
    QVERIFY(s.start_run(run, destination));
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), int{finish_page::kId}, kRunTimeout);
    QVERIFY(s.fake().boxes.empty());
    QVERIFY(s.find_as<QCheckBox>(kOpenOnExit)->isChecked());
    if (!open)
        QVERIFY(s.click(kOpenOnExit));
    QVERIFY(s.click(wizard_shell::kFinish));
    QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
    QCOMPARE(s.fake().opened, open ? std::vector<std::string>{destination} : std::vector<std::string>{});
    QCOMPARE(s.convertor().physLayout_mode, exact);
    QCOMPARE(s.convertor().noframe_mode, !exact);

    const std::string expected = agent_document(run, s.out(""));
    QVERIFY(!expected.empty());
    const std::string written = read_file(destination);
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);
    QCOMPARE(entries(s.out("")), (QStringList{"agent.doc", "wizard.doc"}));
}

// The description follows the radio at once; the two arrangements give
// different documents.
void dvkwizard_test::exact_and_flowing_show_their_description_and_differ()
{
    std::string documents[2];
    for (const bool exact : {false, true}) {
        session s({}, exact ? "exact" : "flowing");
        run_settings run;
        run.source = corpus("eu-001.pdf");
        run.range = "1";
        run.exact = exact;
        QVERIFY(s.files(run, s.out("out.doc")));
        QCOMPARE(s.page(), settings_page::kId);
        // A first start: flowing.
        QVERIFY(s.find_as<QRadioButton>(kFlowing)->isChecked());
        QCOMPARE(mode_text(s), QString(kDvkFlowingText));
        QVERIFY(s.click(kExact));
        QCOMPARE(mode_text(s), QString(kDvkExactText));
        s.snap("107-exact");
        QVERIFY(s.click(kFlowing));
        QCOMPARE(mode_text(s), QString(kDvkFlowingText));
        // The range edit follows its own radios only.
        QVERIFY(!s.find(kRange)->isEnabled());
        QVERIFY(s.settings(run));
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), int{finish_page::kId}, kRunTimeout);
        documents[exact ? 1 : 0] = read_file(s.out("out.doc"));
        QVERIFY(!documents[exact ? 1 : 0].empty());
    }
    QVERIFY(documents[0] != documents[1]);
}

// A chosen source proposes "<name>.doc" in the documents folder, then in
// the folder of the destination already given; the save chooser offers
// Word documents.
void dvkwizard_test::browsing_proposes_a_doc_file()
{
    session s;
    const environment_value documents("XDG_DOCUMENTS_DIR", "/documents");
    QVERIFY(s.next());
    fake_gui_services& fake = s.fake();
    fake.chooser_answers = {std::string("/docs/report.pdf")};
    QVERIFY(s.click(kBrowseSource));
    QCOMPARE(s.find_as<QLineEdit>(kSource)->text(), QString("/docs/report.pdf"));
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString("/documents/report.doc"));

    QVERIFY(s.type(kDestination, "/elsewhere/mine.doc"));
    fake.chooser_answers = {std::string("/docs/other.pdf")};
    QVERIFY(s.click(kBrowseSource));
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString("/elsewhere/other.doc"));

    fake.chooser_answers = {std::string("/out/book")};
    QVERIFY(s.click(kBrowseDestination));
    QCOMPARE(fake.choosers.back().kind, std::string("save"));
    QCOMPARE(fake.choosers.back().request.filter, std::string("MS Word Documents (*.doc);;All Files (*)"));
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString("/out/book.doc"));
}

void dvkwizard_test::bad_inputs_keep_the_page_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("text");
    // "@" is the test's output folder.
    const QString eu = QString::fromStdString(corpus("eu-001.pdf"));
    QTest::newRow("empty document") << QString::fromStdString(corpus("empty-0byte.pdf")) << "@/out.doc" << ""
                                    << "" << QString(kCannotReadPdf);
    QTest::newRow("wrong password") << QString::fromStdString(corpus("encrypted.pdf")) << "@/out.doc" << "wrong"
                                    << "" << QString(kIncorrectPassword);
    QTest::newRow("missing source") << "@/missing.pdf"
                                    << "@/out.doc"
                                    << "" << "" << QString(kSourceNotFound);
    QTest::newRow("missing folder") << eu << "@/missing/out.doc" << "" << ""
                                    << "Destination path does not exist.\nPlease verify the correct path was given.";
    QTest::newRow("read-only destination") << eu << "@/read-only.doc" << "" << ""
                                           << "Destination name specifies an existing read-only file.";
    QTest::newRow("destination folder") << eu << "@" << "" << ""
                                        << "Destination name should specify a file, not folder.";
    QTest::newRow("range 3-1") << eu << "@/out.doc" << "" << "3-1" << "Invalid page range";
}

// The first refusal shows one error box and keeps the page; nothing is
// written.
void dvkwizard_test::bad_inputs_keep_the_page()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, password);
    QFETCH(QString, range);
    QFETCH(QString, text);

    session s;
    const std::string folder = s.out("");
    const auto place = [&](const QString& path) {
        std::string p = path.toStdString();
        if (!p.empty() && p[0] == '@')
            p = folder.substr(0, folder.size() - 1) + p.substr(1);
        return p;
    };
    write_file(s.out("read-only.doc"), kOldContent);
    ::chmod(s.out("read-only.doc").c_str(), 0444);

    run_settings run;
    run.source = place(source);
    run.password = password.toStdString();
    run.range = range.toStdString();
    QVERIFY(s.files(run, place(destination)));
    const int page = range.isEmpty() ? int{sel_file_page::kId} : int{settings_page::kId};
    if (!range.isEmpty()) {
        QCOMPARE(s.page(), int{settings_page::kId});
        QVERIFY(s.settings(run));
    }
    QCOMPARE(s.page(), page);
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(s.fake().boxes[0].text), text);
    QCOMPARE(s.fake().boxes[0].caption, std::string(kTitle) + " Error");
    QCOMPARE(read_file(s.out("read-only.doc")), std::string(kOldContent));
    QCOMPARE(entries(folder), QStringList{"read-only.doc"});
}

// Cancel while pages are converted: the window keeps answering, closes
// within a second of Yes, and leaves no document and no page picture.
void dvkwizard_test::cancel_mid_run_leaves_no_document_and_no_picture()
{
    QTemporaryDir temporary;
    const environment_value tmpdir("TMPDIR", temporary.path().toStdString());
    {
        session s;
        run_settings run;
        run.source = corpus("reportlab-userguide.pdf");
        const std::string destination = s.out("out.doc");
        QVERIFY(s.start_run(run, destination));
        {
            stall_meter meter;
            QTRY_VERIFY_WITH_TIMEOUT(s.convertor().pages().pages_done.load() >= kCancelAfterPages, kRunTimeout);
            QVERIFY2(meter.worst() < kStallLimit, std::to_string(meter.worst()).c_str());
        }
        QTRY_VERIFY_WITH_TIMEOUT(s.find_as<QProgressBar>(kBar)->value() > 0, kRunTimeout);
        s.snap("105-running");

        QElapsedTimer since_yes;
        s.fake().on_box = [&](const fake_gui_services::box&) { since_yes.start(); };
        s.fake().answers = {true};
        QVERIFY(s.cancel());
        QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
        QVERIFY2(since_yes.elapsed() < kCloseLimit, std::to_string(since_yes.elapsed()).c_str());
        QCOMPARE(s.convertor().outcome(), run_outcome::stopped);
        QVERIFY(!std::filesystem::exists(destination));
        QCOMPARE(entries(s.out("")), QStringList());
    }
    QCOMPARE(entries(temporary.path().toStdString()), QStringList());
}

// A run whose document cannot be written (a file-size limit below the
// size of its one page) shows its message on the progress page, never the
// completion page, and leaves the old document it was allowed to replace
// as it was.
void dvkwizard_test::a_document_too_large_to_write_keeps_the_old_one()
{
    session s;
    std::vector<int> shown;
    QObject::connect(&s.shell(), &wizard_shell::page_shown, [&](int id) { shown.push_back(id); });
    const std::string destination = s.out("old.doc");
    write_file(destination, kOldContent);
    run_settings run;
    run.source = corpus("eu-001.pdf");
    run.graphics = false;  // no page picture's temporary file to fail first
    run.range = "1";       // about 21 KB of RTF
    s.fake().answers = {true};
    QVERIFY(s.files(run, destination));
    QCOMPARE(s.fake().texts(gui_box::question),
             std::vector<std::string>{"Destination file already exists. Overwrite?"});
    {
        file_size_limit limit(kFileSizeLimit);
        QVERIFY(s.settings(run));
        QTRY_VERIFY_WITH_TIMEOUT(s.find(kFailureText) != nullptr && s.find(kFailureText)->isVisible(), kRunTimeout);
    }
    s.snap("105-failed");
    QCOMPARE(s.page(), int{progress_page::kId});
    QVERIFY(std::find(shown.begin(), shown.end(), int{finish_page::kId}) == shown.end());
    const QString failure = s.find_as<QLabel>(kFailureText)->text();
    QVERIFY(failure.contains("The conversion did not complete."));
    QVERIFY(failure.contains("Cannot write the destination file."));
    QCOMPARE(s.convertor().pages().pages_done.load(), 1);
    QVERIFY(!failure.contains("successfully"));
    QCOMPARE(s.fake().texts(gui_box::error).size(), std::size_t{1});
    QCOMPARE(read_file(destination), std::string(kOldContent));
    QCOMPARE(entries(s.out("")), QStringList{"old.doc"});
}

// A first start shows flowing with graphics and tables on; what the first
// wizard chose comes back in a second one, but the password.
void dvkwizard_test::settings_round_trip_through_a_second_wizard()
{
    QTemporaryDir config;
    QTemporaryDir output;
    const std::string source = corpus("encrypted.pdf");
    const std::string destination = output.path().toStdString() + "/kept.doc";
    {
        session s(config.path().toStdString(), "first");
        QVERIFY(s.next());
        QVERIFY(s.find_as<QCheckBox>(kGraphics)->isChecked());
        QVERIFY(s.find_as<QCheckBox>(kTables)->isChecked());
        QVERIFY(!s.find_as<QCheckBox>(kNoLineBreaks)->isChecked());
        run_settings run{source, kPdfPassword, false, true, false, true, "3,1"};
        QVERIFY(s.files(run, destination));
        QVERIFY(s.settings(run));
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), int{finish_page::kId}, kRunTimeout);
        QVERIFY(s.click(kOpenOnExit));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
        QVERIFY(s.fake().opened.empty());
    }
    QDirIterator stored(config.path(), QDir::Files, QDirIterator::Subdirectories);
    while (stored.hasNext())
        QVERIFY(read_file(stored.next().toStdString()).find(kPdfPassword) == std::string::npos);

    session s(config.path().toStdString(), "second");
    QVERIFY(s.next());
    QCOMPARE(s.find_as<QLineEdit>(kSource)->text().toStdString(), source);
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text().toStdString(), destination);
    QVERIFY(!s.find_as<QCheckBox>(kUsePassword)->isChecked());
    QVERIFY(s.find_as<QLineEdit>(kPassword)->text().isEmpty());
    QVERIFY(!s.find_as<QCheckBox>(kGraphics)->isChecked());
    QVERIFY(s.find_as<QCheckBox>(kNoLineBreaks)->isChecked());
    QVERIFY(!s.find_as<QCheckBox>(kTables)->isChecked());
    QVERIFY(s.click(kUsePassword));
    QVERIFY(s.type(kPassword, kPdfPassword));
    s.fake().answers = {true};
    QVERIFY(s.next());
    QCOMPARE(s.fake().texts(gui_box::question),
             std::vector<std::string>{"Destination file already exists. Overwrite?"});
    QCOMPARE(s.page(), int{settings_page::kId});
    QVERIFY(s.find_as<QRadioButton>(kExact)->isChecked());
    QCOMPARE(mode_text(s), QString(kDvkExactText));
    QVERIFY(s.find_as<QRadioButton>(kListed)->isChecked());
    QCOMPARE(s.find_as<QLineEdit>(kRange)->text(), QString("3,1"));
    QVERIFY(s.next());
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), int{finish_page::kId}, kRunTimeout);
    QVERIFY(!s.find_as<QCheckBox>(kOpenOnExit)->isChecked());
}

QTEST_MAIN(dvkwizard_test)
#include "test_dvkwizard.moc"
