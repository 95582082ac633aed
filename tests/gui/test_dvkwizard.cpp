// The word-processor wizard driven through its window as a person would:
// every page on corpus documents with the RTF document compared byte for
// byte with DVKAGENT's for the same settings, the two arrangements, the
// refusals of bad inputs, Cancel during a run, a run that cannot write its
// document, the settings kept from one wizard to the next and "Open on
// exit".
#include "dvk_shel.h"

#include "product_drive.h"

#include "g_pages.h"
#include "pdf_agnt.h"
#include "pdf_doc.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

using pdfr::kCannotReadPdf;
using pdfr::kIncorrectPassword;
using pdfr::kSourceNotFound;
using pdfr::run_outcome;

using namespace dvk_wizard_ids;
using gui_test::corpus;
using gui_test::agent_options;
using gui_test::file_size_limit;
using gui_test::folder_entries;
using gui_test::kBrowseDestination;
using gui_test::kBrowseSource;
using gui_test::kCloseLimit;
using gui_test::kDestination;
using gui_test::kFailureText;
using gui_test::kOpenOnExit;
using gui_test::kPassword;
using gui_test::kRunTimeout;
using gui_test::kSource;
using gui_test::kUsePassword;
using gui_test::read_bytes;
using gui_test::run_agent;
using gui_test::scoped_environment;
using gui_test::session_of;
using gui_test::write_bytes;
using dvk_session = session_of<dvk_wizard>;

namespace {

constexpr int kCancelAfterPages = 2; // pages converted before Cancel

const char kTitle[] = "Dorvik 3.5 ";
const char kPdfPassword[] = "userpassword";
const char kOldContent[] = "{\\rtf1 the old document}\n";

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
    std::vector<std::string> arguments = agent_options(run.source, destination, run.range, run.password);
    arguments.push_back(run.exact ? "--mode=1" : "--mode=2");
    if (run.tables)
        arguments.push_back("--tab");
    if (run.no_line_breaks)
        arguments.push_back("--no_crlf");
    if (!run.graphics)
        arguments.push_back("--no_graph");
    if (run_agent(DVKAGENT_PATH, arguments, folder + "/agent_config") != 0)
        return {};
    return read_bytes(destination);
}

// From the welcome page through the files page with these names and
// switches; Next is pressed.
[[nodiscard]] bool files(dvk_session& s, const run_settings& run, const std::string& destination)
{
    return s.fill_files(run.source, destination, run.password) && s.check(kGraphics, run.graphics) &&
           s.check(kNoLineBreaks, run.no_line_breaks) && s.check(kTables, run.tables) && s.next();
}

// The settings page's arrangement and range; Next is pressed.
[[nodiscard]] bool settings(dvk_session& s, const run_settings& run)
{
    return s.page() == settings_page::kId && s.click(run.exact ? kExact : kFlowing) && s.range(run.range) &&
           s.next();
}

[[nodiscard]] bool start_run(dvk_session& s, const run_settings& run, const std::string& destination)
{
    return files(s, run, destination) && settings(s, run) && s.page() == progress_page::kId;
}

QString mode_text(dvk_session& s)
{
    return s.find_as<QLabel>(kModeText)->text();
}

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

    dvk_session s;
    // Without an earlier destination the proposal lands in the documents
    // folder.
    const scoped_environment documents("XDG_DOCUMENTS_DIR", s.out(""));
    QCOMPARE(s.shell().windowTitle(), QString(kTitle));
    QVERIFY(s.next());
    QCOMPARE(s.page(), sel_file_page::kId);
    QVERIFY(s.type(kSource, run.source));
    QTest::keyClick(s.find(kSource), Qt::Key_Tab);
    const std::string name = std::filesystem::path(run.source).stem().string();
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString::fromStdString(s.out(name + ".doc")));

    const std::string destination = s.out("wizard.doc");
    QVERIFY(start_run(s, run, destination));
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), int{finish_page::kId}, kRunTimeout);
    QVERIFY(s.fake().boxes.empty());
    QVERIFY(s.find_as<QCheckBox>(kOpenOnExit)->isChecked());
    if (!open)
        QVERIFY(s.click(kOpenOnExit));
    QVERIFY(s.click(wizard_shell::kFinish));
    QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
    QCOMPARE(s.fake().opened, open ? std::vector<std::string>{destination} : std::vector<std::string>{});
    QCOMPARE(s.product().convertor().physLayout_mode, exact);
    QCOMPARE(s.product().convertor().noframe_mode, !exact);

    const std::string expected = agent_document(run, s.out(""));
    QVERIFY(!expected.empty());
    const std::string written = read_bytes(destination);
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);
    QCOMPARE(folder_entries(s.out("")), (QStringList{"agent.doc", "wizard.doc"}));
}

// The description follows the radio at once; the two arrangements give
// different documents.
void dvkwizard_test::exact_and_flowing_show_their_description_and_differ()
{
    std::string documents[2];
    for (const bool exact : {false, true}) {
        dvk_session s({}, exact ? "exact" : "flowing");
        run_settings run;
        run.source = corpus("eu-001.pdf");
        run.range = "1";
        run.exact = exact;
        QVERIFY(files(s, run, s.out("out.doc")));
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
        QVERIFY(settings(s, run));
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), int{finish_page::kId}, kRunTimeout);
        documents[exact ? 1 : 0] = read_bytes(s.out("out.doc"));
        QVERIFY(!documents[exact ? 1 : 0].empty());
    }
    QVERIFY(documents[0] != documents[1]);
}

// A chosen source proposes "<name>.doc" in the documents folder, then in
// the folder of the destination already given; the save chooser offers
// Word documents.
void dvkwizard_test::browsing_proposes_a_doc_file()
{
    dvk_session s;
    const scoped_environment documents("XDG_DOCUMENTS_DIR", "/documents");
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

    dvk_session s;
    const std::string folder = s.out("");
    write_bytes(s.out("read-only.doc"), kOldContent);
    ::chmod(s.out("read-only.doc").c_str(), 0444);

    run_settings run;
    run.source = s.placed(source);
    run.password = password.toStdString();
    run.range = range.toStdString();
    QVERIFY(files(s, run, s.placed(destination)));
    const int page = range.isEmpty() ? int{sel_file_page::kId} : int{settings_page::kId};
    if (!range.isEmpty()) {
        QCOMPARE(s.page(), int{settings_page::kId});
        QVERIFY(settings(s, run));
    }
    QCOMPARE(s.page(), page);
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(s.fake().boxes[0].text), text);
    QCOMPARE(s.fake().boxes[0].caption, std::string(kTitle) + " Error");
    QCOMPARE(read_bytes(s.out("read-only.doc")), std::string(kOldContent));
    QCOMPARE(folder_entries(folder), QStringList{"read-only.doc"});
}

// Cancel while pages are converted: the window keeps answering, closes
// within a second of Yes, and leaves no document and no page picture.
void dvkwizard_test::cancel_mid_run_leaves_no_document_and_no_picture()
{
    QTemporaryDir temporary;
    const scoped_environment tmpdir("TMPDIR", temporary.path().toStdString());
    {
        dvk_session s;
        run_settings run;
        run.source = corpus("reportlab-userguide.pdf");
        const std::string destination = s.out("out.doc");
        QVERIFY(start_run(s, run, destination));
        QVERIFY(s.cancel_mid_run(kCancelAfterPages, kRunTimeout));
        QCOMPARE(s.product().convertor().outcome(), run_outcome::stopped);
        QVERIFY(!std::filesystem::exists(destination));
        QCOMPARE(folder_entries(s.out("")), QStringList());
    }
    QCOMPARE(folder_entries(temporary.path().toStdString()), QStringList());
}

// A run whose document cannot be written (a file-size limit below the
// size of its one page) shows its message on the progress page, never the
// completion page, and leaves the old document it was allowed to replace
// as it was.
void dvkwizard_test::a_document_too_large_to_write_keeps_the_old_one()
{
    constexpr rlim_t kPageTooLarge = 18 * 1024;  // bytes, below the whole of the page's RTF
    dvk_session s;
    std::vector<int> shown;
    QObject::connect(&s.shell(), &wizard_shell::page_shown, [&](int id) { shown.push_back(id); });
    const std::string destination = s.out("old.doc");
    write_bytes(destination, kOldContent);
    run_settings run;
    run.source = corpus("eu-001.pdf");
    run.graphics = false;  // no page picture's temporary file to fail first
    run.range = "1";       // about 19 KB of RTF
    s.fake().answers = {true};
    QVERIFY(files(s, run, destination));
    QCOMPARE(s.fake().texts(gui_box::question),
             std::vector<std::string>{"Destination file already exists. Overwrite?"});
    {
        file_size_limit limit(kPageTooLarge);
        QVERIFY(limit.active());
        QVERIFY(settings(s, run));
        QTRY_VERIFY_WITH_TIMEOUT(s.find(kFailureText) != nullptr && s.find(kFailureText)->isVisible(), kRunTimeout);
    }
    s.snap("105-failed");
    QCOMPARE(s.page(), int{progress_page::kId});
    QVERIFY(std::find(shown.begin(), shown.end(), int{finish_page::kId}) == shown.end());
    const QString failure = s.find_as<QLabel>(kFailureText)->text();
    QVERIFY(failure.contains("The conversion did not complete."));
    QVERIFY(failure.contains("Cannot write the destination file."));
    QCOMPARE(s.product().convertor().pages().pages_done.load(), 1);
    QVERIFY(!failure.contains("successfully"));
    QCOMPARE(s.fake().texts(gui_box::error).size(), std::size_t{1});
    QCOMPARE(read_bytes(destination), std::string(kOldContent));
    QCOMPARE(folder_entries(s.out("")), QStringList{"old.doc"});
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
        dvk_session s(config.path().toStdString(), "first");
        QVERIFY(s.next());
        QVERIFY(s.find_as<QCheckBox>(kGraphics)->isChecked());
        QVERIFY(s.find_as<QCheckBox>(kTables)->isChecked());
        QVERIFY(!s.find_as<QCheckBox>(kNoLineBreaks)->isChecked());
        run_settings run{source, kPdfPassword, false, true, false, true, "3,1"};
        QVERIFY(files(s, run, destination));
        QVERIFY(settings(s, run));
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), int{finish_page::kId}, kRunTimeout);
        QVERIFY(s.click(kOpenOnExit));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
        QVERIFY(s.fake().opened.empty());
    }
    QDirIterator stored(config.path(), QDir::Files, QDirIterator::Subdirectories);
    while (stored.hasNext())
        QVERIFY(read_bytes(stored.next().toStdString()).find(kPdfPassword) == std::string::npos);

    dvk_session s(config.path().toStdString(), "second");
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
