// slkwizard driven through its window as a person would: every page on
// corpus documents with the HTML files compared to SLKAGENT's, the
// refusals of the files and settings pages, the settings kept for the next
// start, a cancelled and a failing run, what a run leaves in a folder that
// held files before or that something else writes into during the run,
// and "Open on exit".
#include "product_drive.h"
#include "slk_shel.h"

#include "g_pages.h"

#include <QLabel>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>

using pdfr::run_outcome;

using namespace gui_test;
using html_session = session_of<selkin::slk_wizard>;
namespace fs = std::filesystem;

namespace {

constexpr int kSingleHtml = 1204;
constexpr int kDrawings = 1202;
constexpr int kPictures = 1203;
constexpr int kListedPages = 1332;

const char kNotAFolder[] = "You should enter path to the resulting HTML files, not a file name";
const char kFinishText[] = "HTML format successfully.";

// A corpus path as the wizard shows it once made absolute.
std::string shown(const std::string& path)
{
    return fs::path(path).lexically_normal().string();
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folder_files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        files[it->path().filename().string()] = read_bytes(it->path().string());
    return files;
}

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
int run_slkagent(const std::string& source, const std::string& folder, const html_settings& settings)
{
    std::vector<std::string> arguments = agent_options(source, folder, settings.range, settings.password);
    if (settings.single)
        arguments.push_back("--single");
    if (!settings.drawings)
        arguments.push_back("--no_graph");
    if (!settings.pictures)
        arguments.push_back("--no_pict");
    return run_agent(SLKAGENT_PATH, arguments);
}

// The settings page filled in and left with Next.
[[nodiscard]] bool fill_settings(html_session& s, const html_settings& settings)
{
    return s.page() == 107 && s.range(settings.range) && s.check(kSingleHtml, settings.single) &&
           s.check(kDrawings, settings.drawings) && s.check(kPictures, settings.pictures) && s.next();
}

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
    void earlier_files_survive_an_unfinished_run_data();
    void earlier_files_survive_an_unfinished_run();
    void files_written_by_another_during_the_run_stay_data();
    void files_written_by_another_during_the_run_stay();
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
    html_session s;
    const std::string folder = s.out("wizard/html");
    const std::string agent_folder = s.out("agent");
    QCOMPARE(s.shell().windowTitle(), QString("Selkin 3.3 "));
    QVERIFY(s.files(source, folder, settings.password));
    QCOMPARE(s.page(), 107);
    // The folder is made by the run, not by Next.
    QVERIFY(!fs::exists(folder));
    QVERIFY(fill_settings(s, settings));
    QVERIFY(s.wait_for_end(kRunTimeout));
    QCOMPARE(s.page(), 106);
    QVERIFY(s.fake().boxes.empty());
    QVERIFY(s.check(kOpenOnExit, open));
    QVERIFY(s.click(wizard_shell::kFinish));
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 0, kCloseLimit);
    if (open)
        QCOMPARE(s.fake().opened, std::vector<std::string>{folder + "/index.html"});
    else
        QVERIFY(s.fake().opened.empty());

    QCOMPARE(run_slkagent(source, agent_folder, settings), 0);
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
    html_session s;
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
    QTest::addColumn<QString>("folder");  // "@" stands for the session's output folder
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
    html_session s;
    write_bytes(s.out("file.txt"), "not a folder");
    const std::string source_path = s.placed(source);
    const std::string folder_path = s.placed(folder);

    QVERIFY(s.next());
    if (page == 107) {
        QVERIFY(s.files(source_path, folder_path));
        QCOMPARE(s.page(), 107);
        QVERIFY(s.click(kListedPages));
        QVERIFY(s.type(kRange, range.toStdString()));
        QVERIFY(s.next());
    } else if (password.startsWith('-')) {
        QVERIFY(s.type(kSource, source_path));
        QVERIFY(s.type(kDestination, folder_path));
        QVERIFY(s.check(kUsePassword, true));
        QVERIFY(s.type(kPassword, password.mid(1).toStdString()));
        QVERIFY(s.check(kUsePassword, false));
        QVERIFY(s.next());
    } else {
        QVERIFY(s.files(source_path, folder_path, password.toStdString()));
    }
    QCOMPARE(s.page(), page);
    QCOMPARE(s.fake().boxes.size(), size_t{1});
    if (message != "*")
        QCOMPARE(QString::fromStdString(s.fake().boxes.front().text), message);
    else
        QVERIFY(!s.fake().boxes.front().text.empty());
    QVERIFY(!fs::exists(s.out("html")));
}

// Modes, switches, range, open on exit and folder come back in a second
// wizard; the password does not.
void slkwizard_test::settings_come_back_in_the_next_wizard()
{
    // Both wizards read one settings folder; the destination outlives the
    // first wizard's own folders.
    QTemporaryDir config;
    QTemporaryDir output;
    const std::string source = corpus("encrypted.pdf");
    const std::string folder = output.path().toStdString() + "/html";
    {
        html_session s(config.path().toStdString());
        QVERIFY(s.files(source, folder, "userpassword"));
        QVERIFY(fill_settings(s, {"1,1", {}, true, false, true}));
        QVERIFY(s.wait_for_end(kRunTimeout));
        QCOMPARE(s.page(), 106);
        QVERIFY(s.check(kOpenOnExit, false));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), 0, kCloseLimit);
    }
    html_session s(config.path().toStdString());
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
    QVERIFY(s.wait_for_end(kRunTimeout));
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
    html_session s;
    const std::string made = s.out("made");
    const std::string folder = made + "/html";
    if (existing) {
        fs::create_directories(folder);
        write_bytes(folder + "/notes.txt", "kept");
    }
    QVERIFY(s.files(corpus("reportlab-userguide.pdf"), folder));
    QVERIFY(fill_settings(s, {}));
    QCOMPARE(s.page(), 105);
    QVERIFY(s.cancel_mid_run(3, kRunTimeout));
    QVERIFY(s.product().convertor.pages().pages_done.load() < 134);
    if (existing) {
        QCOMPARE(folder_files(folder).size(), size_t{1});
        QCOMPARE(read_bytes(folder + "/notes.txt"), std::string("kept"));
    } else {
        QVERIFY(!fs::exists(made));
    }
    QVERIFY(s.fake().opened.empty());
}

// A write that fails after the pages (a file-size limit) ends on the
// progress page with the message, never on the completion page.
void slkwizard_test::failure_after_the_last_page_is_no_success()
{
    html_session s;
    const std::string folder = s.out("html");
    QVERIFY(s.files(corpus("eu-001.pdf"), folder));
    QCOMPARE(s.page(), 107);
    {
        file_size_limit limit;
        QVERIFY(limit.active());
        QVERIFY(fill_settings(s, {}) && s.wait_for_end(kRunTimeout));
    }
    QCOMPARE(s.page(), 105);
    auto* failure = s.shell().page_by_id(progress_page::kId)->control<QLabel>(kFailureText);
    QVERIFY(failure->isVisible());
    s.snap("105-failed");
    QVERIFY(!failure->text().contains(kFinishText));
    QVERIFY(!s.fake().boxes.empty() || !failure->text().isEmpty());
    QVERIFY(s.find_as<QAbstractButton>(wizard_shell::kBack)->isEnabled());
    QVERIFY(!fs::exists(folder));
}

void slkwizard_test::earlier_files_survive_an_unfinished_run_data()
{
    QTest::addColumn<bool>("earlier_set");
    QTest::addColumn<run_end>("end");
    QTest::newRow("earlier page set, cancel") << true << run_end::cancel;
    QTest::newRow("earlier page set, failed page") << true << run_end::failed_page;
    QTest::newRow("earlier page set, success") << true << run_end::success;
    QTest::newRow("unrelated files, cancel") << false << run_end::cancel;
    QTest::newRow("unrelated files, failed page") << false << run_end::failed_page;
    QTest::newRow("unrelated files, success") << false << run_end::success;
}

// A folder that holds the page set of an earlier run (four pages, one
// picture readable by its owner only, with its navigation files) or only
// unrelated files. Cancel and a failed page (a file-size limit the last
// page's picture passes) leave it byte for byte as it was; a run that
// succeeds leaves the new set whole, SLKAGENT's byte for byte, keeping the
// permission bits of the files it replaced, and the rest as it was.
void slkwizard_test::earlier_files_survive_an_unfinished_run()
{
    QFETCH(bool, earlier_set);
    QFETCH(run_end, end);
    html_session s;
    const std::string source =
        end == run_end::cancel ? corpus("reportlab-userguide.pdf") : s.out("three pages.pdf");
    if (end != run_end::cancel)
        write_three_page_document(source);
    const std::string folder = s.out("html");
    fs::create_directory(folder);
    write_bytes(folder + "/notes.txt", "kept");
    if (earlier_set) {
        for (int page = 1; page <= 4; ++page) {
            const std::string number = "00" + std::to_string(page);
            write_bytes(folder + "/page_" + number + ".html", "old page " + number);
            write_bytes(folder + "/page_" + number + ".jpg", "old picture " + number);
        }
        for (const char* name : {"index.html", "bookmark.html", "nav.html", "func.js", "dfirst.gif"})
            write_bytes(folder + "/" + name, std::string("old ") + name);
        QCOMPARE(::chmod((folder + "/page_001.jpg").c_str(), 0600), 0);
    }
    const folder_snapshot before = snapshot_folder(folder);
    std::optional<file_size_limit> limit;
    if (end == run_end::failed_page)
        QVERIFY(limit.emplace().active());
    QVERIFY(s.files(source, folder));
    QVERIFY(fill_settings(s, {}));

    if (end == run_end::cancel) {
        QVERIFY(s.cancel_mid_run(3, kRunTimeout));
        QCOMPARE(s.product().convertor.outcome(), run_outcome::stopped);
    } else if (end == run_end::failed_page) {
        QVERIFY(s.wait_for_end(kRunTimeout));
        limit.reset();
        QCOMPARE(s.product().convertor.outcome(), run_outcome::failed);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
        QCOMPARE(s.product().convertor.outcome(), run_outcome::succeeded);
    }
    const folder_snapshot after = snapshot_folder(folder);
    if (end != run_end::success) {
        QCOMPARE(snapshot_names(after), snapshot_names(before));
        QVERIFY(after == before);
        return;
    }
    const std::string agent_folder = s.out("agent");
    QCOMPARE(run_slkagent(source, agent_folder, {}), 0);
    const folder_snapshot agent = snapshot_folder(agent_folder);
    QVERIFY(agent.count("page_003.html") == 1 && agent.count("index.html") == 1);
    for (const auto& [name, entry] : agent) {
        QVERIFY2(after.count(name) == 1 && after.at(name).bytes == entry.bytes, name.c_str());
        if (before.count(name) == 1)
            QCOMPARE(after.at(name).mode, before.at(name).mode);
    }
    for (const auto& [name, entry] : before)
        if (agent.count(name) == 0)
            QVERIFY2(after.count(name) == 1 && after.at(name) == entry, name.c_str());
}

void slkwizard_test::files_written_by_another_during_the_run_stay_data()
{
    QTest::addColumn<run_end>("end");
    QTest::newRow("cancel") << run_end::cancel;
    QTest::newRow("failed page") << run_end::failed_page;
}

// The run makes the folder; when page 3 starts, another program writes a
// file of its own and files under names of the set (a page and the index)
// into it. Cancel, or page 3 that cannot be drawn, leaves them byte for
// byte, and the folder that holds them: the run put none of its files in
// place, and its temporary files are gone.
void slkwizard_test::files_written_by_another_during_the_run_stay()
{
    QFETCH(run_end, end);
    html_session s;
    const bool cancel = end == run_end::cancel;
    const std::string source = cancel ? corpus("reportlab-userguide.pdf") : s.out("looping.pdf");
    if (!cancel)
        write_looping_document(source);
    const std::string folder = s.out("made/html");
    folder_intruder other(folder, {"notes.txt", "page_001.html", "index.html"});
    other.arm(s.product().convertor.pages(), 3);
    QVERIFY(s.files(source, folder));
    QVERIFY(fill_settings(s, {}));
    end_run_keeping_what_another_wrote(s, end, other, folder);
}

QTEST_MAIN(slkwizard_test)
#include "test_slkwizard.moc"
