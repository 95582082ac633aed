// The text wizard driven through its window: the whole path against
// FNKAGENT, refusals of the files page, the settings kept between starts,
// a cancelled run, a failure after the last page, a damaged document, the
// completion page's two forms, Finish and Help.
#include "fnk_shel.h"
#include "product_drive.h"

#include "g_pages.h"
#include "pdf_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

using pdfr::run_outcome;

using namespace gui_test;
using fnk_session = session_of<fnk_wizard>;

namespace {

const char kOverwrite[] = "Destination file already exists. Overwrite?";

// The files page filled, range included.
[[nodiscard]] bool fill(fnk_session& s, const std::string& source, const std::string& destination,
                        const std::string& password, const std::string& range)
{
    // The three radio ids are passed to s.range together with the range text. The && stops at the
    // first step that fails, so a false result can leave the page partly filled.
    return s.fill_files(source, destination, password) && s.range({kFnkAll, kFnkListed, kFnkRange}, range);
}

// Joins `times` copies of range with commas. For example, ("1-134", 3) gives "1-134,1-134,1-134",
// and a count of zero or less gives an empty string. The cancel test uses it to ask for far more
// pages than the document has.
std::string repeated_range(const std::string& range, int times)
{
    std::string text;
    // The separator goes before every copy except the first, so the text never starts with a
    // comma.
    for (int i = 0; i < times; ++i)
        text += (i == 0 ? "" : ",") + range;
    return text;
}

} // namespace

// Each `_data` slot feeds rows to the slot of the same name, which reads them with QFETCH. Every
// other slot builds its own fnk_session.
class fnkwizard_test : public QObject {
    Q_OBJECT
private slots:
    void whole_path_writes_the_agents_text_data();
    void whole_path_writes_the_agents_text();
    void bad_inputs_keep_the_page_data();
    void bad_inputs_keep_the_page();
    void overwrite_no_keeps_the_old_file_and_a_failed_run_too();
    void settings_come_back_at_the_next_start();
    void damaged_store_gives_the_defaults();
    void cancel_mid_run_leaves_nothing();
    void damaged_document_data();
    void damaged_document();
    void finish_opens_the_text_only_when_checked();
    void completion_lists_the_errors_and_opens_nothing();
    void help_topics_and_title();
};

// The typed and written columns differ where the wizard appends ".txt". "notes" becomes
// "notes.txt" and "p.txt.bak" becomes "p.txt.bak.txt", while "HEALTH.TXT" is kept as typed.
void fnkwizard_test::whole_path_writes_the_agents_text_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("typed");     // the destination typed
    QTest::addColumn<QString>("written");   // the file the run writes
    QTest::newRow("eu-001") << "eu-001.pdf" << "" << "" << "eu.txt" << "eu.txt";
    QTest::newRow("us-017 range, no extension") << "us-017.pdf" << "" << "2,1-2" << "notes" << "notes.txt";
    QTest::newRow("health_protected, upper case") << "health_protected.pdf" << "ownerpass" << ""
                                                  << "HEALTH.TXT" << "HEALTH.TXT";
    QTest::newRow("password-example, other extension") << "password-example.pdf" << "test" << ""
                                                       << "p.txt.bak" << "p.txt.bak.txt";
}

// Every page passed; the text equals FNKAGENT's byte for byte.
void fnkwizard_test::whole_path_writes_the_agents_text()
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(QString, range);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    fnk_session s;
    const std::string source = corpus(file.toUtf8().constData());
    // s.out puts the typed name under the session's output folder, so the wizard's file and the
    // agent's file end up side by side.
    QVERIFY(fill(s, source, s.out(typed.toStdString()), password.toStdString(), range.toStdString()));
    // A single Next from the files page starts the run, and the progress page must come straight
    // away.
    QVERIFY(s.next());
    QCOMPARE(s.page(), progress_page::kId);
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), fnk_finish_page::kId, kRunTimeout);
    QCOMPARE(s.find_as<QLabel>(kFnkFinishText)->text(), QString(kFnkSuccessText));
    // The success form of the completion page shows the open-on-exit box and its text, and hides
    // the error list.
    QVERIFY(s.shows(kFnkOpenOnExit) && s.shows(kFnkOpenText) && !s.shows(kFnkErrorList));

    const std::string agent_text = s.out("agent.txt");
    // The agent gets the same source, range and password and writes agent.txt under its own
    // settings folder, so the wizard's stored settings do not affect it.
    const std::vector<std::string> options =
        agent_options(source, agent_text, range.toStdString(), password.toStdString());
    QCOMPARE(run_agent(FNKAGENT_PATH, options, s.out("agent_config")), 0);
    const std::string text = read_bytes(s.out(written.toStdString()));
    QVERIFY(!text.empty());
    QVERIFY(text == read_bytes(agent_text));
    // When an extension was appended, no file may exist under the name as typed.
    if (typed != written)
        QVERIFY(!std::filesystem::exists(s.out(typed.toStdString())));
}

// A "@" in a destination is swapped for the output folder by s.placed. Sources are corpus names,
// and an empty source is typed as nothing.
void fnkwizard_test::bad_inputs_keep_the_page_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");  // "@" stands for the output folder
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("range");
    // The box kind is stored as an int taken from gui_box so that it fits a plain test column.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int message = static_cast<int>(gui_box::message);
    const int error = static_cast<int>(gui_box::error);
    QTest::newRow("no source") << "" << "@/a.txt" << "" << "" << message << "You should enter source file name";
    QTest::newRow("no destination") << "eu-001.pdf" << "" << "" << "" << message
                                    << "You should enter destination file name";
    QTest::newRow("missing source") << "missing.pdf" << "@/a.txt" << "" << "" << error
                                    << "Source file does not exist.\nPlease verify the correct file name was given.";
    // An empty text means only the box kind is checked, because the message itself is not
    // compared.
    QTest::newRow("empty file") << "empty-0byte.pdf" << "@/a.txt" << "" << "" << error << "";
    QTest::newRow("wrong password") << "password-example.pdf" << "@/a.txt" << "wrong" << "" << error << "";
    QTest::newRow("missing folder") << "eu-001.pdf" << "@/none/a.txt" << "" << "" << error
                                    << "Destination path does not exist.\nPlease verify the correct path was given.";
    QTest::newRow("read-only file") << "eu-001.pdf" << "@/ro.txt" << "" << "" << error
                                    << "Destination name specifies an existing read-only file.";
    QTest::newRow("a folder") << "eu-001.pdf" << "@/dir.txt" << "" << "" << error
                              << "Destination name should specify a file, not folder.";
    QTest::newRow("unwritable folder") << "eu-001.pdf" << "@/locked/a.txt" << "" << "" << error << kFnkNotWritable;
    QTest::newRow("range 3-1") << "eu-001.pdf" << "@/a.txt" << "" << "3-1" << error << "Invalid page range";
}

// One box with the message; the page stays and nothing is written.
void fnkwizard_test::bad_inputs_keep_the_page()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, password);
    QFETCH(QString, range);
    QFETCH(int, kind);
    QFETCH(QString, text);
    fnk_session s;
    // These fixtures serve the rows: ro.txt is a read-only file holding "old", dir.txt is a folder
    // carrying a file name, and locked is a folder with no write permission.
    write_bytes(s.out("ro.txt"), "old");
    ::chmod(s.out("ro.txt").c_str(), 0444);
    std::filesystem::create_directory(s.out("dir.txt"));
    std::filesystem::create_directory(s.out("locked"));
    ::chmod(s.out("locked").c_str(), 0555);
    const std::string typed = s.placed(destination);
    // An empty source stays empty instead of going through corpus, so the "no source" row really
    // types nothing.
    const std::string typed_source = source.isEmpty() ? std::string() : corpus(source.toUtf8().constData());
    QVERIFY(fill(s, typed_source, typed, password.toStdString(), range.toStdString()));
    QVERIFY(s.next());
    // Next is pressed, but every refusal keeps the files page.
    QCOMPARE(s.page(), fnk_files_page::kId);
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
    QCOMPARE(static_cast<int>(s.fake().boxes[0].kind), kind);
    if (!text.isEmpty())
        QCOMPARE(QString::fromStdString(s.fake().boxes[0].text), text);
    // Rows with a bad range also check Back: it is refused with a second box, so a bad range
    // cannot be left behind by going back.
    if (!range.isEmpty()) {
        // Back refuses a bad range too.
        QVERIFY(s.back());
        QCOMPARE(s.page(), fnk_files_page::kId);
        QCOMPARE(s.fake().boxes.size(), std::size_t{2});
    }
    // a.txt is never created, and ro.txt keeps its content even though every row names some
    // destination.
    QVERIFY(!std::filesystem::exists(s.out("a.txt")));
    QCOMPARE(read_bytes(s.out("ro.txt")), std::string("old"));
    ::chmod(s.out("locked").c_str(), 0755);
}

// No keeps the page and the file; Yes, then a run that fails after its
// last page (a file-size limit), keeps the file as it was and shows no
// completion page.
void fnkwizard_test::overwrite_no_keeps_the_old_file_and_a_failed_run_too()
{
    fnk_session s;
    const std::string destination = s.out("old.txt");
    write_bytes(destination, "old text");
    QVERIFY(fill(s, corpus("reportlab-userguide.pdf"), destination, "", "1-134"));
    // The fake answers the overwrite question with No, so Next stays on the files page and the old
    // file is untouched.
    s.fake().answers = {false};
    QVERIFY(s.next());
    QCOMPARE(s.page(), fnk_files_page::kId);
    QCOMPARE(s.fake().texts(gui_box::question), std::vector<std::string>{kOverwrite});
    QCOMPARE(read_bytes(destination), std::string("old text"));

    s.fake().answers = {true};
    QVERIFY(s.next());
    QCOMPARE(s.page(), progress_page::kId);
    {
        // The limit is held only while the run is watched. Once the failure text is shown it has
        // done its work, and the block's end lets the later reads and snapshot run normally.
        file_size_limit limit;
        QVERIFY(limit.active());
        QTRY_VERIFY_WITH_TIMEOUT(s.shows(progress_page::kFailureText), kRunTimeout);
    }
    s.snap("105-failed");
    QCOMPARE(s.page(), progress_page::kId);
    const QString failure = s.find_as<QLabel>(progress_page::kFailureText)->text();
    // The failure text must open with the fixed sentence and contain at least two line breaks,
    // meaning a reason follows it. QVERIFY2 prints the text when it does not.
    QVERIFY2(failure.startsWith("The conversion did not complete.\n") && failure.count('\n') >= 2,
             qPrintable(failure));
    QCOMPARE(s.product().convertor.pages().pages_done.load(), std::size_t{134});
    QCOMPARE(read_bytes(destination), std::string("old text"));
    // Only old.txt remains, so the failed run left no partial or temporary file in the folder.
    QCOMPARE(folder_entries(s.out("")), QStringList{"old.txt"});
}

// A second wizard (new convertor and window) shows what the first one
// was left with; the password is not kept.
void fnkwizard_test::settings_come_back_at_the_next_start()
{
    QTemporaryDir config;
    const QTemporaryDir output;  // outlives the first wizard's own folder
    std::string destination;
    {
        // Both sessions share the config folder, and that folder is what carries the settings from
        // the first wizard to the second.
        fnk_session first(config.path().toStdString());
        destination = output.path().toStdString() + "/kept.txt";
        QVERIFY(fill(first, corpus("password-example.pdf"), destination, "test", "2,1-2"));
        QVERIFY(first.next());
        QTRY_COMPARE_WITH_TIMEOUT(first.page(), fnk_finish_page::kId, kRunTimeout);
        // Unchecking the box here is why nothing opens at Finish and why the second wizard's
        // completion page starts unchecked.
        QVERIFY(first.check(kFnkOpenOnExit, false));
        QVERIFY(first.click(wizard_shell::kFinish));
        QTRY_VERIFY_WITH_TIMEOUT(!first.shell().isVisible(), kCloseLimit);
        QVERIFY(first.fake().opened.empty());
    }
    fnk_session second(config.path().toStdString());
    QVERIFY(second.next());
    QCOMPARE(second.find_as<QLineEdit>(1003)->text().toStdString(), corpus("password-example.pdf"));
    QCOMPARE(second.find_as<QLineEdit>(1004)->text().toStdString(), destination);
    QVERIFY(!second.find_as<QCheckBox>(1222)->isChecked());
    QCOMPARE(second.find_as<QLineEdit>(1005)->text(), QString());
    QVERIFY(second.find_as<QRadioButton>(kFnkListed)->isChecked());
    QCOMPARE(second.find_as<QLineEdit>(kFnkRange)->text(), QString("2,1-2"));
    // Text left in the password field does not count while the box is
    // unchecked: the document does not open.
    QVERIFY(second.check(1222, true) && second.type(1005, "test") && second.check(1222, false));
    QVERIFY(second.next());
    QCOMPARE(second.page(), fnk_files_page::kId);
    QCOMPARE(second.fake().boxes.size(), std::size_t{1});
    QVERIFY(second.check(1222, true));
    // kept.txt exists from the first run, so the overwrite question comes up and is answered Yes.
    second.fake().answers = {true};
    QVERIFY(second.next());
    // If the page did not advance, the last box's text becomes the failure message.
    QVERIFY2(second.page() == progress_page::kId, second.fake().boxes.back().text.c_str());
    QTRY_COMPARE_WITH_TIMEOUT(second.page(), fnk_finish_page::kId, kRunTimeout);
    QVERIFY(!second.find_as<QCheckBox>(kFnkOpenOnExit)->isChecked());
}

void fnkwizard_test::damaged_store_gives_the_defaults()
{
    QTemporaryDir config;
    // The store is read from XDG_CONFIG_HOME for as long as this guard lives.
    const scoped_environment settings("XDG_CONFIG_HOME", config.path().toStdString());
    {
        // This convertor is given values that differ from the defaults, and its lifetime ends
        // before the store is damaged.
        fenkor_convertor stored;
        stored.source = "/somewhere/a.pdf";
        stored.set_page_range("1-2");
        stored.open_on_exit = false;
    }
    // After damage_store the new session must show the defaults: an empty source field, the All
    // radio and open_on_exit set.
    damage_store(config.path().toStdString());
    fnk_session s(config.path().toStdString());
    QVERIFY(s.next());
    QCOMPARE(s.find_as<QLineEdit>(1003)->text(), QString());
    QVERIFY(s.find_as<QRadioButton>(kFnkAll)->isChecked());
    QVERIFY(s.product().convertor.open_on_exit);
}

void fnkwizard_test::cancel_mid_run_leaves_nothing()
{
    fnk_session s;
    const std::string destination = s.out("long.txt");
    // Ten copies of "1-134" make the run long enough for Cancel to arrive after 20 pages and
    // before the end.
    QVERIFY(fill(s, corpus("reportlab-userguide.pdf"), destination, "", repeated_range("1-134", 10)));
    QVERIFY(s.next());
    QVERIFY(s.cancel_mid_run(20, kRunTimeout));
    QCOMPARE(s.product().convertor.outcome(), run_outcome::stopped);
    // A stopped run leaves the output folder empty, with no partial text.
    QCOMPARE(folder_entries(s.out("")), QStringList());
}

void fnkwizard_test::damaged_document_data()
{
    QTest::addColumn<bool>("pages_tree_loops");
    // An empty message marks the row where the run must succeed.
    QTest::addColumn<QString>("message");  // empty: the run succeeds
    QTest::newRow("pages tree loops") << true << "Page 3 cannot be drawn: the document is damaged.";
    QTest::newRow("page without text") << false << "";
}

// Three pages over an earlier text. A pages tree that loops back from the
// third page: the run ends there with the message in its box and on the
// progress page, never on the completion page, and the earlier text stays
// byte for byte. A second page without text is no error: the completion
// page says the conversion succeeded.
void fnkwizard_test::damaged_document()
{
    QFETCH(bool, pages_tree_loops);
    QFETCH(QString, message);
    fnk_session s;
    // Three pages of 612 by 792 points, where only the first and third carry text, so the second
    // page has no text to extract.
    pdf_fixture::document three;
    three.add_page(612, 792).text(72, 700, "Page 1");
    three.add_page(612, 792);
    three.add_page(612, 792).text(72, 700, "Page 3");
    const std::string source = s.out("three.pdf");
    // The looping page tree is built from the same bytes, so the two rows differ only in the
    // damage.
    pdf_fixture::write_file(source, pages_tree_loops ? pdf_fixture::damage::looping_page_tree(three.bytes())
                                                     : three.bytes());
    const std::string destination = s.out("old.txt");
    write_bytes(destination, "old text");
    std::vector<int> shown;
    QObject::connect(&s.shell(), &wizard_shell::page_shown, [&](int id) { shown.push_back(id); });
    QVERIFY(fill(s, source, destination, "", ""));
    s.fake().answers = {true};
    QVERIFY(s.next());
    QVERIFY(s.wait_for_end(kRunTimeout));

    if (message.isEmpty()) {
        QCOMPARE(s.page(), fnk_finish_page::kId);
        QCOMPARE(s.find_as<QLabel>(kFnkFinishText)->text(), QString(kFnkSuccessText));
        QVERIFY(!s.shows(kFnkErrorList));
        // The text-less second page adds nothing between the form feeds, so the text starts with
        // "Page 1", a line break and two form feeds.
        QVERIFY(read_bytes(destination).starts_with("Page 1\n\f\f"));
        return;
    }
    s.snap("105-damaged");
    QCOMPARE(s.page(), progress_page::kId);
    QVERIFY(std::find(shown.begin(), shown.end(), fnk_finish_page::kId) == shown.end());
    QCOMPARE(s.product().convertor.outcome(), run_outcome::failed);
    // The same single message must appear as one error box and in the shell's error list.
    QCOMPARE(s.fake().texts(gui_box::error), std::vector<std::string>{message.toStdString()});
    QCOMPARE(s.shell().errors(), std::vector<std::string>{message.toStdString()});
    const QString failure = s.find_as<QLabel>(progress_page::kFailureText)->text();
    QVERIFY2(failure.startsWith("The conversion did not complete.\n" + message + "\n"), qPrintable(failure));
    QCOMPARE(read_bytes(destination), std::string("old text"));
    // The failure leaves only the old file and the fixture document in the folder.
    QCOMPARE(folder_entries(s.out("")), (QStringList{"old.txt", "three.pdf"}));
}

void fnkwizard_test::finish_opens_the_text_only_when_checked()
{
    // Each pass uses a fresh session, so the checked and unchecked cases share no state.
    for (const bool open : {true, false}) {
        fnk_session s;
        const std::string destination = s.out("eu.txt");
        QVERIFY(fill(s, corpus("eu-001.pdf"), destination, "", ""));
        QVERIFY(s.next());
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), fnk_finish_page::kId, kRunTimeout);
        // On the completion page Cancel is disabled and only Finish ends the wizard.
        QVERIFY(!s.find(wizard_shell::kCancel)->isEnabled());
        QVERIFY(s.check(kFnkOpenOnExit, open));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
        QCOMPARE(s.fake().opened, open ? std::vector<std::string>{destination} : std::vector<std::string>{});
    }
}

// A warning reported during the run: the error text, the list, the
// open-on-exit line and box hidden; Finish opens nothing.
void fnkwizard_test::completion_lists_the_errors_and_opens_nothing()
{
    fnk_session s;
    QVERIFY(fill(s, corpus("eu-001.pdf"), s.out("eu.txt"), "", ""));
    QVERIFY(s.next());
    // The errors are appended right after Next, while the run is still going, so the completion
    // page takes its error form.
    s.shell().append_error("A warning\nof two lines");
    s.shell().append_error("Another one");
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), fnk_finish_page::kId, kRunTimeout);
    QCOMPARE(s.find_as<QLabel>(kFnkFinishText)->text(), QString(kFnkErrorText));
    auto* list = s.find_as<QPlainTextEdit>(kFnkErrorList);
    QVERIFY(list->isVisible() && list->isReadOnly());
    // A line break inside a message is turned into a space, and each message is followed by a
    // blank line.
    QCOMPARE(list->toPlainText(), QString("A warning of two lines\n\nAnother one\n\n"));
    QVERIFY(!s.shows(kFnkOpenOnExit) && !s.shows(kFnkOpenText));
    // In the error form both Cancel and Help are disabled.
    QVERIFY(!s.find(wizard_shell::kCancel)->isEnabled() && !s.find(wizard_shell::kHelp)->isEnabled());
    QVERIFY(s.click(wizard_shell::kFinish));
    QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
    QVERIFY(s.fake().opened.empty());
}

void fnkwizard_test::help_topics_and_title()
{
    fnk_session s;
    QCOMPARE(s.shell().windowTitle(), QString("Fenkor 3.3 "));
    QVERIFY(s.click(wizard_shell::kHelp));
    QVERIFY(s.next());
    // After one Next the header reads step 1 of 2, which matches the two steps before the run.
    QCOMPARE(s.shell().findChild<QLabel*>("header_title")->text(), QString("Step 1 of 2"));
    QVERIFY(s.click(wizard_shell::kHelp));
    QVERIFY(opened_help_topics(s, {"topic_1012.html", "topic_1013.html"}));
    // Leaving the source field proposes a text file of the source's name
    // (in the documents folder: there is no old destination).
    QVERIFY(s.type(1003, corpus("eu-001.pdf")));
    QTest::keyClick(s.find(1003), Qt::Key_Tab);
    const std::string proposed = s.find_as<QLineEdit>(1004)->text().toStdString();
    QVERIFY2(proposed.ends_with("/eu-001.txt"), proposed.c_str());
    // Leaving the source field proposes a name without showing any box.
    QVERIFY(s.fake().boxes.empty());
}

QTEST_MAIN(fnkwizard_test)
#include "test_fnkwizard.moc"
