// The image wizard driven through its window: the whole path against
// AMBAGENT, refusals of the files and settings pages, the settings kept
// between starts, a cancelled run, a run that fails after its last page,
// what a run leaves in a folder that held files before, files that
// something else writes into the folder during a run, Finish and Help.
#include "amb_shel.h"
#include "product_drive.h"

#include "g_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

using pdfr::run_outcome;

using namespace gui_test;
using amb_session = session_of<amb_wizard>;

namespace {

constexpr int kImgAll = 1331;
constexpr int kImgListed = 1332;
constexpr int kImgRange = 1003;

QComboBox* format_list(amb_session& s)
{
    return s.find_as<QComboBox>(kAmbFormat);
}

// Welcome -> files -> settings with these values -> progress.
[[nodiscard]] bool go_to_progress(amb_session& s, const std::string& source, const std::string& folder,
                                  const std::string& password, const std::string& range, int format,
                                  bool graphics_only)
{
    if (!s.fill_files(source, folder, password) || !s.next() || s.page() != settings_page::kId)
        return false;
    if (!s.range(range) || !s.check(kAmbGraphicsOnly, graphics_only))
        return false;
    format_list(s)->setFocus();
    QTest::keyClick(format_list(s), format == 0 ? Qt::Key_Home : Qt::Key_End);
    return format_list(s)->currentIndex() == format && s.next() && s.page() == progress_page::kId;
}

} // namespace

class ambwizard_test : public QObject {
    Q_OBJECT
private slots:
    void whole_path_writes_the_agents_pictures_data();
    void whole_path_writes_the_agents_pictures();
    void bad_inputs_keep_the_page_data();
    void bad_inputs_keep_the_page();
    void settings_come_back_at_the_next_start();
    void unknown_stored_format_shows_jpeg_and_damaged_store_gives_defaults();
    void cancel_mid_run_leaves_no_picture_and_no_folder();
    void failure_after_the_last_page_shows_the_message();
    void earlier_files_survive_an_unfinished_run_data();
    void earlier_files_survive_an_unfinished_run();
    void files_written_by_another_during_the_run_stay_data();
    void files_written_by_another_during_the_run_stay();
    void finish_opens_the_folder_only_when_checked();
    void help_topics_of_every_page();
};

void ambwizard_test::whole_path_writes_the_agents_pictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("graphics_only");
    QTest::newRow("eu-001 bmp") << "eu-001.pdf" << "" << "" << 0 << false;
    QTest::newRow("us-017 jpeg range graphics") << "us-017.pdf" << "" << "2,1-2" << 1 << true;
    QTest::newRow("health_protected jpeg") << "health_protected.pdf" << "ownerpass" << "1" << 1 << false;
    QTest::newRow("password-example bmp graphics") << "password-example.pdf" << "test" << "" << 0 << true;
}

// Every page passed; the folder (made by the run, two levels deep) holds
// the same pictures, byte for byte, as AMBAGENT writes.
void ambwizard_test::whole_path_writes_the_agents_pictures()
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(QString, range);
    QFETCH(int, format);
    QFETCH(bool, graphics_only);
    amb_session s;
    const std::string folder = s.out("made/pictures");
    QVERIFY(s.fill_files(corpus(file.toUtf8().constData()), folder, password.toStdString()));
    QVERIFY(s.next());
    QCOMPARE(s.page(), settings_page::kId);
    // Next creates nothing: the run does.
    QVERIFY(!std::filesystem::exists(s.out("made")));
    QVERIFY(s.back());
    QVERIFY(s.next());
    QVERIFY(s.range(range.toStdString()));
    QVERIFY(s.check(kAmbGraphicsOnly, graphics_only));
    format_list(s)->setFocus();
    QTest::keyClick(format_list(s), format == 0 ? Qt::Key_Home : Qt::Key_End);
    QCOMPARE(format_list(s)->currentIndex(), format);
    QVERIFY(s.next());
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    QVERIFY(s.shows(1225));

    const std::string agent_folder = s.out("agent");
    std::vector<std::string> options = agent_options(corpus(file.toUtf8().constData()), agent_folder,
                                                     range.toStdString(), password.toStdString());
    options.push_back("--format=" + std::to_string(format));
    if (graphics_only)
        options.push_back("--no_text");
    QCOMPARE(run_agent(AMBAGENT_PATH, options, s.out("agent_config")), 0);
    const QStringList written = folder_entries(folder);
    QCOMPARE(written, folder_entries(agent_folder));
    QVERIFY(!written.isEmpty());
    for (const QString& name : written) {
        QVERIFY2(read_bytes(folder + "/" + name.toStdString()) == read_bytes(agent_folder + "/" + name.toStdString()),
                 qPrintable(name));
    }
}

void ambwizard_test::bad_inputs_keep_the_page_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("folder");  // "@" stands for the output folder
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("range");   // on the settings page
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int message = static_cast<int>(gui_box::message);
    const int error = static_cast<int>(gui_box::error);
    QTest::newRow("no source") << "" << "@/p" << "" << "" << message << "You should enter source file name";
    QTest::newRow("no folder") << "eu-001.pdf" << "" << "" << "" << message << "You should enter destination path";
    QTest::newRow("missing source") << "missing.pdf" << "@/p" << "" << "" << error
                                    << "Source file does not exist.\nPlease verify the correct file name was given.";
    QTest::newRow("empty file") << "empty-0byte.pdf" << "@/p" << "" << "" << error << "";
    QTest::newRow("wrong password") << "password-example.pdf" << "@/p/q" << "wrong" << "" << error << "";
    QTest::newRow("a file") << "eu-001.pdf" << "@/file" << "" << "" << error << kAmbNotAFolder;
    QTest::newRow("under a file") << "eu-001.pdf" << "@/file/p" << "" << "" << error << kAmbFolderNotWritable;
    QTest::newRow("read-only folder") << "eu-001.pdf" << "@/ro/p" << "" << "" << error << kAmbFolderNotWritable;
    QTest::newRow("range 3-1") << "eu-001.pdf" << "@/p" << "" << "3-1" << error << "Invalid page range";
}

// One box with the message; the page stays and no folder is made.
void ambwizard_test::bad_inputs_keep_the_page()
{
    QFETCH(QString, source);
    QFETCH(QString, folder);
    QFETCH(QString, password);
    QFETCH(QString, range);
    QFETCH(int, kind);
    QFETCH(QString, text);
    amb_session s;
    write_bytes(s.out("file"), "x");
    std::filesystem::create_directory(s.out("ro"));
    ::chmod(s.out("ro").c_str(), 0555);
    const std::string typed_folder = s.placed(folder);
    const std::string typed_source = source.isEmpty() ? std::string() : corpus(source.toUtf8().constData());
    QVERIFY(s.fill_files(typed_source, typed_folder, password.toStdString()));
    QVERIFY(s.next());
    int stays = 104;
    if (!range.isEmpty()) {
        QCOMPARE(s.page(), settings_page::kId);
        QVERIFY(s.range(range.toStdString()));
        QVERIFY(s.next());
        stays = settings_page::kId;
    }
    QCOMPARE(s.page(), stays);
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
    QCOMPARE(static_cast<int>(s.fake().boxes[0].kind), kind);
    if (!text.isEmpty())
        QCOMPARE(QString::fromStdString(s.fake().boxes[0].text), text);
    QVERIFY(!std::filesystem::exists(s.out("p")));
    ::chmod(s.out("ro").c_str(), 0755);
}

// A second wizard (new convertor and window) shows what the first one
// was left with; the password is not kept.
void ambwizard_test::settings_come_back_at_the_next_start()
{
    QTemporaryDir config;
    const QTemporaryDir output;  // outlives the first wizard's own folder
    std::string folder;
    {
        amb_session first(config.path().toStdString());
        folder = output.path().toStdString() + "/pictures";
        QVERIFY(go_to_progress(first, corpus("password-example.pdf"), folder, "test", "2,1-2", 1, true));
        QTRY_COMPARE_WITH_TIMEOUT(first.page(), 106, kRunTimeout);
        QVERIFY(first.check(1225, false));
        QVERIFY(first.click(wizard_shell::kFinish));
        QTRY_VERIFY_WITH_TIMEOUT(!first.shell().isVisible(), kCloseLimit);
        QVERIFY(first.fake().opened.empty());
    }
    amb_session second(config.path().toStdString());
    QVERIFY(second.next());
    QCOMPARE(second.find_as<QLineEdit>(1003)->text().toStdString(), corpus("password-example.pdf"));
    QCOMPARE(second.find_as<QLineEdit>(1004)->text().toStdString(), folder);
    QVERIFY(!second.find_as<QCheckBox>(1222)->isChecked());
    QCOMPARE(second.find_as<QLineEdit>(1005)->text(), QString());
    QVERIFY(second.check(1222, true) && second.type(1005, "test"));
    QVERIFY(second.next());
    QVERIFY(second.find_as<QRadioButton>(kImgListed)->isChecked());
    QCOMPARE(second.find_as<QLineEdit>(kImgRange)->text(), QString("2,1-2"));
    QCOMPARE(format_list(second)->currentText(), QString("JPEG"));
    QVERIFY(second.find_as<QCheckBox>(kAmbGraphicsOnly)->isChecked());
    QVERIFY(second.next());
    QTRY_COMPARE_WITH_TIMEOUT(second.page(), 106, kRunTimeout);
    QVERIFY(!second.find_as<QCheckBox>(1225)->isChecked());
}

void ambwizard_test::unknown_stored_format_shows_jpeg_and_damaged_store_gives_defaults()
{
    QTemporaryDir config;
    const scoped_environment settings("XDG_CONFIG_HOME", config.path().toStdString());
    {
        ambrot_convertor stored(amb_build::wizard);
        stored.picture_format = 7;
        stored.graphics_only = 1;
    }
    {
        amb_session s(config.path().toStdString());
        QVERIFY(s.fill_files(corpus("eu-001.pdf"), s.out("p"), ""));
        QVERIFY(s.next());
        QCOMPARE(format_list(s)->currentText(), QString("JPEG"));
        QVERIFY(s.find_as<QCheckBox>(kAmbGraphicsOnly)->isChecked());
    }
    // Every file of the store damaged: the defaults.
    damage_store(config.path().toStdString());
    amb_session s(config.path().toStdString());
    QVERIFY(s.fill_files(corpus("eu-001.pdf"), s.out("p"), ""));
    QVERIFY(s.next());
    QCOMPARE(format_list(s)->currentText(), QString("Windows BMP"));
    QVERIFY(!s.find_as<QCheckBox>(kAmbGraphicsOnly)->isChecked());
    QVERIFY(s.find_as<QRadioButton>(kImgAll)->isChecked());
}

void ambwizard_test::cancel_mid_run_leaves_no_picture_and_no_folder()
{
    amb_session s;
    const std::string folder = s.out("pictures");
    QVERIFY(go_to_progress(s, corpus("reportlab-userguide.pdf"), folder, "", "", 0, false));
    QVERIFY(s.cancel_mid_run(2, kRunTimeout));
    QCOMPARE(s.product().convertor.outcome(), run_outcome::stopped);
    QVERIFY(!std::filesystem::exists(folder));
    QCOMPARE(folder_entries(s.out("")), QStringList());
}

// A file-size limit of 20 KB, set on the settings page: two small pages'
// JPEG pictures (150 pixels a side, a few KB) are written, the letter-size
// last page's (about 35 KB even blank) fails. The failure shows on the
// progress page, never the completion page.
void ambwizard_test::failure_after_the_last_page_shows_the_message()
{
    amb_session s;
    const std::string source = s.out("three pages.pdf");
    write_three_page_document(source);
    const std::string folder = s.out("pictures");
    std::vector<int> shown;
    QObject::connect(&s.shell(), &wizard_shell::page_shown, [&](int id) { shown.push_back(id); });
    QVERIFY(s.files(source, folder));
    QCOMPARE(s.page(), settings_page::kId);
    QVERIFY(s.range(""));
    format_list(s)->setFocus();
    QTest::keyClick(format_list(s), Qt::Key_End);
    QCOMPARE(format_list(s)->currentText(), QString("JPEG"));
    {
        file_size_limit limit;
        QVERIFY(limit.active());
        QVERIFY(s.next());
        QVERIFY(s.wait_for_end(kRunTimeout));
    }
    s.snap("105-failed");
    QCOMPARE(s.page(), progress_page::kId);
    QVERIFY(std::find(shown.begin(), shown.end(), 106) == shown.end());
    const QString failure = s.find_as<QLabel>(progress_page::kFailureText)->text();
    QVERIFY2(failure.startsWith("The conversion did not complete.\nCannot create file to store graphics."),
             qPrintable(failure));
    QCOMPARE(s.product().convertor.outcome(), run_outcome::failed);
    QCOMPARE(s.product().convertor.pages().pages_done.load(), std::size_t{2});
    QCOMPARE(s.fake().texts(gui_box::error).size(), std::size_t{1});
    // The folder the run made goes with the pictures it had written.
    QVERIFY(!std::filesystem::exists(folder));
}

void ambwizard_test::earlier_files_survive_an_unfinished_run_data()
{
    QTest::addColumn<bool>("earlier_set");
    QTest::addColumn<run_end>("end");
    QTest::newRow("earlier pictures, cancel") << true << run_end::cancel;
    QTest::newRow("earlier pictures, failed page") << true << run_end::failed_page;
    QTest::newRow("earlier pictures, success") << true << run_end::success;
    QTest::newRow("unrelated files, cancel") << false << run_end::cancel;
    QTest::newRow("unrelated files, failed page") << false << run_end::failed_page;
    QTest::newRow("unrelated files, success") << false << run_end::success;
}

// A folder that holds the JPEG pictures of an earlier run (one readable by
// its owner only, one of a page the new run does not write) or only
// unrelated files. Cancel and a failed page leave it byte for byte as it
// was; a run that succeeds leaves the new pictures, the agent's byte for
// byte, keeping the permission bits of those they replaced, and the rest
// as it was.
void ambwizard_test::earlier_files_survive_an_unfinished_run()
{
    QFETCH(bool, earlier_set);
    QFETCH(run_end, end);
    amb_session s;
    const std::string source =
        end == run_end::cancel ? corpus("reportlab-userguide.pdf") : s.out("three pages.pdf");
    if (end != run_end::cancel)
        write_three_page_document(source);
    const std::string folder = s.out("pictures");
    std::filesystem::create_directory(folder);
    write_bytes(folder + "/notes.txt", "kept");
    if (earlier_set) {
        for (int page = 1; page <= 4; ++page)
            write_bytes(folder + "/page000" + std::to_string(page) + ".jpg", "old picture " + std::to_string(page));
        QCOMPARE(::chmod((folder + "/page0001.jpg").c_str(), 0600), 0);
    }
    const folder_snapshot before = snapshot_folder(folder);
    std::optional<file_size_limit> limit;
    if (end == run_end::failed_page)
        QVERIFY(limit.emplace().active());
    QVERIFY(go_to_progress(s, source, folder, "", "", 1, false));

    if (end == run_end::cancel) {
        QVERIFY(s.cancel_mid_run(2, kRunTimeout));
        QCOMPARE(s.product().convertor.outcome(), run_outcome::stopped);
    } else if (end == run_end::failed_page) {
        QVERIFY(s.wait_for_end(kRunTimeout));
        limit.reset();
        QCOMPARE(s.product().convertor.outcome(), run_outcome::failed);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    }
    const folder_snapshot after = snapshot_folder(folder);
    if (end != run_end::success) {
        QCOMPARE(snapshot_names(after), snapshot_names(before));
        QVERIFY(after == before);
        return;
    }
    const std::string agent_folder = s.out("agent");
    QCOMPARE(run_agent(AMBAGENT_PATH, {"--src=" + source, "--dest=" + agent_folder, "--format=1"}), 0);
    const folder_snapshot agent = snapshot_folder(agent_folder);
    QCOMPARE(agent.size(), std::size_t{3});
    for (const auto& [name, entry] : agent) {
        QVERIFY2(after.count(name) == 1 && after.at(name).bytes == entry.bytes, name.c_str());
        if (earlier_set)
            QCOMPARE(after.at(name).mode, before.at(name).mode);
    }
    for (const auto& [name, entry] : before)
        if (agent.count(name) == 0)
            QVERIFY2(after.count(name) == 1 && after.at(name) == entry, name.c_str());
    QCOMPARE(after.size(), before.size() + (earlier_set ? 0 : 3));
}

void ambwizard_test::files_written_by_another_during_the_run_stay_data()
{
    QTest::addColumn<run_end>("end");
    QTest::newRow("cancel") << run_end::cancel;
    QTest::newRow("failed page") << run_end::failed_page;
}

// The run makes the folder and puts the pictures of pages 1 and 2 in place;
// when page 3 starts, another program writes a file of its own, a new
// picture over page 1's and the picture of a page still to come. Cancel,
// or page 3 that cannot be drawn, takes back the run's own picture of
// page 2 only: the other's files stay byte for byte, and so does the
// folder that holds them.
void ambwizard_test::files_written_by_another_during_the_run_stay()
{
    QFETCH(run_end, end);
    amb_session s;
    const bool cancel = end == run_end::cancel;
    const std::string source = cancel ? corpus("reportlab-userguide.pdf") : s.out("looping.pdf");
    if (!cancel)
        write_looping_document(source);
    const std::string folder = s.out("made/pictures");
    folder_intruder other(folder, {"notes.txt", "page0001.jpg", cancel ? "page0005.jpg" : "page0003.jpg"});
    other.arm(s.product().convertor.pages(), 3);
    QVERIFY(go_to_progress(s, source, folder, "", "", 1, false));
    end_run_keeping_what_another_wrote(s, end, other, folder);
}

void ambwizard_test::finish_opens_the_folder_only_when_checked()
{
    for (const bool open : {true, false}) {
        amb_session s;
        const std::string folder = s.out("pictures");
        QVERIFY(go_to_progress(s, corpus("eu-001.pdf"), folder, "", "1", 1, false));
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
        QVERIFY(s.check(1225, open));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
        QCOMPARE(s.fake().opened, open ? std::vector<std::string>{folder} : std::vector<std::string>{});
    }
}

void ambwizard_test::help_topics_of_every_page()
{
    amb_session s;
    QVERIFY(s.click(wizard_shell::kHelp));
    QVERIFY(s.fill_files(corpus("eu-001.pdf"), s.out("p"), ""));
    QVERIFY(s.click(wizard_shell::kHelp));
    QVERIFY(s.next());
    QVERIFY(s.click(wizard_shell::kHelp));
    QVERIFY(opened_help_topics(s, {"topic_1012.html", "topic_1013.html", "topic_1016.html"}));
    QVERIFY(s.fake().boxes.empty());
    QCOMPARE(s.shell().windowTitle(), QString("Ambrot 1.1 "));
}

QTEST_MAIN(ambwizard_test)
#include "test_ambwizard.moc"
