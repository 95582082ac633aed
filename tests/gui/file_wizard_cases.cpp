/*
 * Wizard test cases that the spreadsheet and XML suites share, each run against one product's
 * table. Each case builds a product_session from the product's factory and drives the wizard by
 * page id: 103 at start, 104 for the files, 107 for the settings, 105 while running and 106 at
 * completion. The checks cover the page reached, the message boxes and opened files recorded by
 * the session's fake, and the bytes left on disk. Data functions add QTest columns that the
 * matching case reads with QFETCH, so both must use the same column names. Settings cases open a
 * second session on the same config folder to see what the first one stored.
 */
#include "file_wizard_cases.h"

#include "pdf_doc.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

using pdfr::kCannotReadPdf;
using pdfr::kIncorrectPassword;

namespace gui_test::file_wizard {

namespace {

// Given to cancel_mid_run as the count of pages converted before Cancel is pressed.
constexpr int kCancelAfterPages = 2;  // pages converted before Cancel

// For example, "wizard" with extension "xls" gives "wizard.xls".
std::string with_extension(const product& p, const std::string& name)
{
    return name + "." + p.extension;
}

// A help file under "<application dir>/<application name>_help/". help_topics compares the fake's
// recorded pages against these paths.
std::string help_page(const char* name)
{
    return QCoreApplication::applicationDirPath().toStdString() + "/" +
           QCoreApplication::applicationName().toStdString() + "_help/" + name;
}

} // namespace

// Takes the wizard through every page to Finish, then runs the product's agent on the same source,
// range and password. The two documents must match byte for byte.
void whole_path_equals_the_agent(const product& p, const settings_step& settings,
                                 const std::vector<std::string>& options)
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(QString, range);
    QFETCH(bool, open);
    product_session s(p.make);
    const std::string source = corpus(file.toStdString().c_str());
    const std::string destination = s.out(with_extension(p, "wizard"));
    QCOMPARE(s.shell().windowTitle(), QString(p.title));
    QCOMPARE(s.page(), 103);
    QVERIFY(s.next());
    QCOMPARE(s.page(), 104);
    QVERIFY(s.files(source, destination, password.toStdString()));
    QCOMPARE(s.page(), 107);
    QVERIFY(settings(s));
    QVERIFY(s.range(range.toStdString()));
    QVERIFY(s.next());
    // Conversion runs after Next, so this waits up to kRunTimeout for the completion page.
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    QVERIFY(s.check(kOpenOnExit, open));
    QVERIFY(s.click(wizard_shell::kFinish));
    QTRY_VERIFY_WITH_TIMEOUT(s.closed(), kCloseLimit);
    // Finish opens the destination only when "open on exit" was checked; no message box may have
    // appeared at any point.
    QCOMPARE(s.fake().opened, open ? std::vector<std::string>{destination} : std::vector<std::string>{});
    QVERIFY(s.fake().boxes.empty());
    // The session is ended before the agent runs, so both do not run at once.
    s.end();

    const std::string agent_file = s.out(with_extension(p, "agent"));
    std::vector<std::string> arguments = agent_options(source, agent_file, range.toStdString(), password.toStdString());
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The row's own options are appended after the common ones from agent_options.
    QCOMPARE(run_agent(p.agent, arguments), 0);
    const std::string wizard = read_bytes(destination);
    QVERIFY(!wizard.empty());
    // The non-empty check rules out two empty files counting as equal.
    QVERIFY(wizard == read_bytes(agent_file));
}

void bad_files_keep_the_files_page_data(const product& p)
{
    QTest::addColumn<QString>("source");
    // The case passes "@" through s.placed; the "folder" row gives "@" alone, so the destination
    // is the output folder itself.
    QTest::addColumn<QString>("destination");  // "@" stands for the output folder
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    const QString eu = QString::fromStdString(corpus("eu-001.pdf"));
    const QString out = QString("@/out.") + p.extension;
    QTest::newRow("empty document") << QString::fromStdString(corpus("empty-0byte.pdf")) << out << ""
                                    << QString(kCannotReadPdf);
    QTest::newRow("wrong password") << QString::fromStdString(corpus("password-example.pdf")) << out << "wrong"
                                    << QString(kIncorrectPassword);
    QTest::newRow("missing source") << "@/missing.pdf" << out << ""
                                    << "Source file does not exist.\nPlease verify the correct file name was given.";
    QTest::newRow("missing folder") << eu << QString("@/missing/out.") + p.extension << ""
                                    << "Destination path does not exist.\nPlease verify the correct path was given.";
    QTest::newRow("read-only") << eu << QString("@/read-only.") + p.extension << ""
                               << "Destination name specifies an existing read-only file.";
    QTest::newRow("folder") << eu << "@" << "" << "Destination name should specify a file, not folder.";
}

void bad_files_keep_the_files_page(const product& p)
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, password);
    QFETCH(QString, text);
    product_session s(p.make);
    // Created for every row, and only writable before its permissions are set. The "read-only"
    // row's destination therefore exists, and each row checks that it still holds "old".
    const std::string read_only = s.out(with_extension(p, "read-only"));
    write_bytes(read_only, "old");
    std::filesystem::permissions(read_only, std::filesystem::perms::owner_read);
    QVERIFY(s.files(s.placed(source), s.placed(destination), password.toStdString()));
    QCOMPARE(s.page(), 104);
    // Exactly one box, an error with the row's text, captioned with the product's title followed
    // by " Error".
    QCOMPARE(s.fake().texts(gui_box::error), std::vector<std::string>{text.toStdString()});
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
    QCOMPARE(s.fake().boxes[0].caption, std::string(p.title) + " Error");
    QCOMPARE(read_bytes(read_only), std::string("old"));
}

void bad_range_keeps_the_settings_page(const product& p)
{
    product_session s(p.make);
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out(with_extension(p, "out"))));
    // "3-1" runs backwards and is refused. Both Next and Back show the error and stay on page 107,
    // which accounts for the two identical messages.
    QVERIFY(s.range("3-1"));
    QVERIFY(s.next());
    QCOMPARE(s.page(), 107);
    QVERIFY(s.back());
    QCOMPARE(s.page(), 107);
    QCOMPARE(s.fake().texts(gui_box::error), (std::vector<std::string>{"Invalid page range", "Invalid page range"}));
    QVERIFY(s.range("1"));
    QVERIFY(s.next());
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
}

void overwrite_no_keeps_the_old_document(const product& p)
{
    product_session s(p.make);
    const std::string old = s.out(with_extension(p, "old"));
    write_bytes(old, "old");
    // Answers the overwrite question with No, so the wizard stays on the files page and the file
    // keeps its contents.
    s.fake().answers = {false};
    QVERIFY(s.files(corpus("eu-001.pdf"), old));
    QCOMPARE(s.page(), 104);
    QCOMPARE(s.fake().texts(gui_box::question),
             std::vector<std::string>{"Destination file already exists. Overwrite?"});
    QCOMPARE(read_bytes(old), std::string("old"));
}

// Yes to overwriting, then a run that cannot write more than 20 KB: the
// message on the progress page, no completion page, the old file as it
// was and nothing else in its folder.
void failure_after_the_last_page_keeps_the_old_document(const product& p)
{
    product_session s(p.make);
    const std::string old_name = with_extension(p, "old");
    const std::string old = s.out(old_name);
    write_bytes(old, "old");
    std::vector<int> shown;
    // Records every page shown, so the test can prove the completion page, 106, never appeared.
    QObject::connect(&s.shell(), &wizard_shell::page_shown, [&](int id) { shown.push_back(id); });
    s.fake().answers = {true};
    QVERIFY(s.files(corpus("reportlab-userguide.pdf"), old));
    QCOMPARE(s.page(), 107);
    QVERIFY(s.range("1-40"));
    {
        // The limit holds only inside this block, and the wait for the failure text happens while
        // it is in force.
        file_size_limit limit;
        QVERIFY(limit.active());
        QVERIFY(s.next());
        QVERIFY(QTest::qWaitFor([&] { return s.shows(kFailureText); }, kRunTimeout));
    }
    s.snap("105-failed");
    QCOMPARE(s.page(), 105);
    QCOMPARE(s.fake().texts(gui_box::error).size(), std::size_t{1});
    QVERIFY(!s.find_as<QLabel>(kFailureText)->text().isEmpty());
    QVERIFY(std::find(shown.begin(), shown.end(), 106) == shown.end());
    QCOMPARE(read_bytes(old), std::string("old"));
    // The old file must be the only entry, so the failed run left no partial or temporary file
    // behind.
    QCOMPARE(folder_entries(s.out("")), QStringList{QString::fromStdString(old_name)});
}

void settings_round_trip(const product& p, const settings_step& choose, const check_step& on_files_page,
                         const check_step& on_settings_page)
{
    const QTemporaryDir config;
    const QTemporaryDir output;
    const std::string source = corpus("password-example.pdf");
    const std::string destination = output.path().toStdString() + "/" + with_extension(p, "kept");
    {
        // Both sessions use the same config folder, so the second one reads what the first stored
        // when it closed.
        product_session s(p.make, config.path().toStdString(), "first");
        QVERIFY(s.files(source, destination, "test"));
        QVERIFY(choose(s));
        QVERIFY(s.range("2,1-2"));
        QVERIFY(s.next());
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
        QVERIFY(s.check(kOpenOnExit, false));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_VERIFY_WITH_TIMEOUT(s.closed(), kCloseLimit);
    }
    product_session s(p.make, config.path().toStdString(), "second");
    QVERIFY(s.next());
    QCOMPARE(s.text(kSource), source);
    QCOMPARE(s.text(kDestination), destination);
    QVERIFY(!s.find_as<QCheckBox>(kUsePassword)->isChecked());
    QCOMPARE(s.text(kPassword), std::string());
    on_files_page(s);
    // The hooks run QVERIFY inside a lambda that returns void, and a failure only leaves the
    // lambda. This check stops the case there as well.
    if (QTest::currentTestFailed())
        return;
    // The document needs its password again.
    QVERIFY(s.files(source, destination, "test"));
    QCOMPARE(s.page(), 104);
    s.fake().answers = {true};
    QVERIFY(s.next());
    QCOMPARE(s.page(), 107);
    on_settings_page(s);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(s.find_as<QRadioButton>(kListed)->isChecked());
    // The range is kept as it was typed, duplicate page included.
    QCOMPARE(s.text(kRange), std::string("2,1-2"));
    QVERIFY(s.next());
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    QVERIFY(!s.find_as<QCheckBox>(kOpenOnExit)->isChecked());
}

void damaged_store_gives_the_defaults(const product& p, const check_step& defaults)
{
    const QTemporaryDir config;
    std::filesystem::create_directories(config.path().toStdString() + "/Tessaly");
    // Unreadable bytes in the product's store file. The wizard has to start with empty fields and
    // the default settings instead of failing.
    write_bytes(config.path().toStdString() + "/Tessaly/" + p.store, "\x01\xff[garbage\n=");
    product_session s(p.make, config.path().toStdString());
    QVERIFY(s.next());
    QCOMPARE(s.text(kSource), std::string());
    QCOMPARE(s.text(kDestination), std::string());
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out(with_extension(p, "d"))));
    defaults(s);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(s.find_as<QRadioButton>(kAll)->isChecked());
}

// Cancel during a long run: the window keeps answering while the run goes
// on and from Cancel to its closing, which comes within a second of Yes;
// no document and no temporary file are left.
void cancel_mid_run_leaves_nothing(const product& p)
{
    product_session s(p.make);
    QVERIFY(s.files(corpus("reportlab-userguide.pdf"), s.out(with_extension(p, "long"))));
    // An empty range means all pages, which makes the run long enough to cancel partway through.
    QVERIFY(s.range(""));
    QVERIFY(s.next());
    QCOMPARE(s.page(), 105);
    QVERIFY(s.cancel_mid_run(kCancelAfterPages, kRunTimeout));
    // The only question asked is the exit confirmation; session end then closes the wizard.
    QCOMPARE(s.fake().texts(gui_box::question), std::vector<std::string>{"Are you sure you want to exit the wizard?"});
    s.end();
    QCOMPARE(folder_entries(s.out("")), QStringList());
}

void help_topics(const product& p)
{
    product_session s(p.make);
    // On the first page, Help either works or is disabled. Either way it opens no help page.
    QVERIFY(s.click(wizard_shell::kHelp) || !s.find(wizard_shell::kHelp)->isEnabled());
    QVERIFY(s.fake().help_pages.empty());
    QVERIFY(s.next());
    QVERIFY(s.click(wizard_shell::kHelp));
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out(with_extension(p, "h"))));
    QVERIFY(s.click(wizard_shell::kHelp));
    // The files page and the settings page each have their own topic, in that order.
    QCOMPARE(s.fake().help_pages,
             (std::vector<std::string>{help_page("topic_1013.html"), help_page("topic_1016.html")}));
    QVERIFY(s.next());
    QCOMPARE(s.page(), 105);
    QVERIFY(s.click(wizard_shell::kHelp));
    // While running, Help opens the index page.
    QCOMPARE(s.fake().help_pages.back(), help_page("index.html"));
    QVERIFY(s.fake().texts(gui_box::error).empty());
}

// The destination proposed for a source: its name with the product's
// extension beside it.
void proposal_beside_the_source(const product& p)
{
    product_session s(p.make);
    std::filesystem::copy_file(corpus("eu-001.pdf"), s.out("report.pdf"));
    QVERIFY(s.next());
    QVERIFY(s.type(kSource, s.out("report.pdf")));
    // Leaving the source field with Tab triggers the proposal, for example "report.xls" beside
    // report.pdf.
    QTest::keyClick(s.find(kSource), Qt::Key_Tab);
    QCOMPARE(s.text(kDestination), s.out(with_extension(p, "report")));
}

} // namespace gui_test::file_wizard
