// The files page, acting through the window: the refusals of Next with
// their messages, the password, overwriting, the proposal of a
// destination, the choosers and help; and the record of a run into a
// destination folder, which takes back what the run put there.
#include "g_folder.h"
#include "gui_drive.h"

#include "pdf_doc.h"
#include "pdf_run.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <sys/stat.h>

using pdfr::kCannotReadPdf;
using pdfr::kDestinationIsSource;
using pdfr::kIncorrectPassword;

using namespace gui_test;

namespace {

// Contents written into destinations that must survive. The checks compare the file with this text
// byte for byte to prove that no refusal or cancel touched it.
const char kOldContent[] = "the old destination\n";

} // namespace

// Each slot builds its own session and drives the wizard through it. The fake services record the
// boxes, choosers, help pages and answers that the checks then read back.
class files_page_test : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    // QtTest runs this slot once for each row added by refusals_data, fetching the row's columns
    // by name.
    void refusals();
    void both_names_empty_show_only_the_source_message();
    void user_password_passes_and_counts_only_while_checked();
    void overwrite_no_keeps_the_page_and_the_file();
    void overwrite_yes_then_cancel_keeps_the_file();
    void source_edit_proposes_only_when_its_text_changed();
    void browse_source_and_destination();
    void long_names_are_not_cut();
    void help_and_f1_open_topic_1013();
    void missing_help_shows_the_message();
    void help_pages_beside_the_program();
    void controls_by_id_and_labels_with_buddies();
    void take_back_removes_only_what_the_run_put_in_place_data();
    void take_back_removes_only_what_the_run_put_in_place();
};

// Each case: one box of the given kind with the text, and the page stays.
void files_page_test::refusals_data()
{
    // Source and destination may start with "@", which s.placed turns into the session's output
    // folder, so the rows need no real paths.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");  // "@" stands for the output folder
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    const QString error = "error";
    // Only a source is given, so the box is of the message kind, not an error. The rows below fill
    // both names and reach the later checks.
    QTest::newRow("no destination") << QString::fromStdString(corpus("eu-001.pdf")) << "" << ""
                                    << static_cast<int>(gui_box::message) << "You should enter destination file name";
    // The source is missing in an existing folder, so the destination's own checks are never
    // reached.
    QTest::newRow("missing source") << "@/missing.pdf" << "@/out.txt" << "" << static_cast<int>(gui_box::error)
                                    << "Source file does not exist.\nPlease verify the correct file name was given.";
    QTest::newRow("empty document") << QString::fromStdString(corpus("empty-0byte.pdf")) << "@/out.txt" << ""
                                    << static_cast<int>(gui_box::error) << QString(kCannotReadPdf);
    // The same encrypted document refuses both a wrong password and none at all, each with
    // kIncorrectPassword.
    QTest::newRow("wrong password") << QString::fromStdString(corpus("encrypted.pdf")) << "@/out.txt" << "wrong"
                                    << static_cast<int>(gui_box::error) << QString(kIncorrectPassword);
    QTest::newRow("no password") << QString::fromStdString(corpus("encrypted.pdf")) << "@/out.txt" << ""
                                 << static_cast<int>(gui_box::error) << QString(kIncorrectPassword);
    QTest::newRow("destination folder") << QString::fromStdString(corpus("eu-001.pdf")) << "@" << ""
                                        << static_cast<int>(gui_box::error)
                                        << "Destination name should specify a file, not folder.";
    QTest::newRow("read-only destination") << QString::fromStdString(corpus("eu-001.pdf")) << "@/read-only.txt" << ""
                                           << static_cast<int>(gui_box::error)
                                           << "Destination name specifies an existing read-only file.";
    QTest::newRow("missing folder") << QString::fromStdString(corpus("eu-001.pdf")) << "@/missing/out.txt" << ""
                                    << static_cast<int>(gui_box::error)
                                    << "Destination path does not exist.\nPlease verify the correct path was given.";
    // The two texts differ but name one file once the "." step is resolved. The row expects
    // kDestinationIsSource, so the comparison has to see through the "." step rather than compare
    // strings.
    QTest::newRow("the source itself") << "@/doc.pdf" << "@/./doc.pdf" << "" << static_cast<int>(gui_box::error)
                                       << QString(kDestinationIsSource);
}

void files_page_test::refusals()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, password);
    QFETCH(int, kind);
    QFETCH(QString, text);

    // Every row gets the same setup: doc.pdf for "the source itself" and a read-only.txt with mode
    // 0444 (read for all, write for none) for "read-only destination".
    session s;
    std::filesystem::copy_file(corpus("eu-001.pdf"), s.out("doc.pdf"));
    write_bytes(s.out("read-only.txt"), kOldContent);
    ::chmod(s.out("read-only.txt").c_str(), 0444);

    // After any refusal the wizard stays on page 104, the files page.
    QVERIFY(s.files(s.placed(source), s.placed(destination), password.toStdString()));
    QCOMPARE(s.page(), 104);
    // Exactly one box per refusal: a second check must not add another box after the first one
    // fails.
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
    QCOMPARE(static_cast<int>(s.fake().boxes[0].kind), kind);
    QCOMPARE(QString::fromStdString(s.fake().boxes[0].text), text);
    // The caption is the title plus the box kind, so an error row expects kTitle + " Error" and
    // the "no destination" row expects kTitle + " Message".
    const char* word = kind == static_cast<int>(gui_box::error) ? " Error" : " Message";
    QCOMPARE(s.fake().boxes[0].caption, std::string(kTitle) + word);
    QVERIFY(s.fake().boxes[0].had_owner);
    // Checked in every row, not only the read-only one: no refusal may write into an existing
    // file.
    QCOMPARE(read_bytes(s.out("read-only.txt")), std::string(kOldContent));
}

void files_page_test::both_names_empty_show_only_the_source_message()
{
    session s;
    // With both names empty, the source is checked first and Next stops there, so no destination
    // message follows.
    QVERIFY(s.files("", ""));
    QCOMPARE(s.page(), 104);
    QCOMPARE(s.fake().texts(gui_box::message), std::vector<std::string>{"You should enter source file name"});
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
}

void files_page_test::user_password_passes_and_counts_only_while_checked()
{
    session s;
    // The user password opens encrypted.pdf, so Next reaches page 107 with no box and hands the
    // password to the convertor.
    QVERIFY(s.files(corpus("encrypted.pdf"), s.out("out.txt"), "userpassword"));
    QCOMPARE(s.page(), 107);
    QVERIFY(s.fake().boxes.empty());
    QCOMPARE(s.convertor().password, std::string("userpassword"));

    // Unchecked, the typed password is not used.
    QVERIFY(s.back());
    QCOMPARE(s.page(), 104);
    // The box is still checked from the run above; one click clears it, disables the password
    // field and keeps its typed text.
    QVERIFY(s.find_as<QCheckBox>(kUsePassword)->isChecked());
    QVERIFY(s.click(kUsePassword));
    QVERIFY(!s.find(kPassword)->isEnabled());
    QCOMPARE(s.find_as<QLineEdit>(kPassword)->text(), QString("userpassword"));
    // Leaving the page, even backward to 103, hands the names over again, and now with an empty
    // password because the box is unchecked.
    QVERIFY(s.back());
    QCOMPARE(s.page(), 103);
    QCOMPARE(s.convertor().password, std::string());
}

void files_page_test::overwrite_no_keeps_the_page_and_the_file()
{
    session s;
    write_bytes(s.out("old.txt"), kOldContent);
    // Answers are taken in order by the fake's question boxes; false is No to the overwrite
    // question.
    s.fake().answers = {false};
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out("old.txt")));
    QCOMPARE(s.page(), 104);
    QCOMPARE(s.fake().texts(gui_box::question),
             std::vector<std::string>{"Destination file already exists. Overwrite?"});
    QCOMPARE(s.fake().boxes[0].caption, std::string(kTitle) + " Question");
    QCOMPARE(read_bytes(s.out("old.txt")), std::string(kOldContent));
}

void files_page_test::overwrite_yes_then_cancel_keeps_the_file()
{
    session s;
    write_bytes(s.out("old.txt"), kOldContent);
    // The first true consents to overwriting and the second answers Yes to the cancel question.
    // Reaching page 107 still leaves the old file, since consent alone writes nothing.
    s.fake().answers = {true, true};
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out("old.txt")));
    QCOMPARE(s.page(), 107);
    QCOMPARE(read_bytes(s.out("old.txt")), std::string(kOldContent));
    QVERIFY(s.cancel());
    // Cancel closes the window asynchronously, so this waits up to 1000 ms for it to hide before
    // checking the file once more.
    QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), 1000);
    QCOMPARE(read_bytes(s.out("old.txt")), std::string(kOldContent));
}

void files_page_test::source_edit_proposes_only_when_its_text_changed()
{
    session s;
    // Moves from the welcome page to the files page.
    QVERIFY(s.next());
    const std::string source = s.out("report.pdf");
    std::filesystem::copy_file(corpus("eu-001.pdf"), source);

    // Leaving the edited source (Tab) proposes the name beside it.
    QVERIFY(s.type(kSource, source));
    // Tab leaves the edited source, and the proposal swaps the extension in the same folder:
    // ".../report.pdf" becomes ".../report.txt".
    QVERIFY(s.key(kSource, Qt::Key_Tab));
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text().toStdString(), s.out("report.txt"));

    // A destination typed afterwards stays when the source is only passed.
    QVERIFY(s.type(kDestination, s.out("mine.txt")));
    // Clicking into the source and tabbing out without typing is not a change, so the typed
    // mine.txt is kept.
    QTest::mouseClick(s.find(kSource), Qt::LeftButton);
    QVERIFY(s.key(kSource, Qt::Key_Tab));
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text().toStdString(), s.out("mine.txt"));

    // A changed source proposes again, in the typed destination's folder.
    QVERIFY(s.type(kDestination, "/elsewhere/mine.txt"));
    QVERIFY(s.type(kSource, s.out("other.pdf")));
    QVERIFY(s.key(kSource, Qt::Key_Tab));
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString("/elsewhere/other.txt"));

    // An emptied source proposes nothing.
    QVERIFY(s.type(kSource, ""));
    QVERIFY(s.key(kSource, Qt::Key_Tab));
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString("/elsewhere/other.txt"));

    // Entered again, the page has the focus in the source; leaving it
    // unchanged keeps the destination.
    QVERIFY(s.type(kSource, source));
    QVERIFY(s.type(kDestination, s.out("kept.txt")));
    // Back and Next re-enter the page, which puts the focus in the source. Clicking the check box
    // then leaves the unchanged source, which must not replace kept.txt.
    QVERIFY(s.back());
    QVERIFY(s.next());
    QCOMPARE(QApplication::focusWidget(), s.find(kSource));
    QVERIFY(s.click(kUsePassword));
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text().toStdString(), s.out("kept.txt"));
}

void files_page_test::browse_source_and_destination()
{
    session s;
    QVERIFY(s.next());
    fake_gui_services& fake = s.fake();

    // The source chooser starts from the typed path; its choice proposes.
    QVERIFY(s.type(kSource, "/docs/start.pdf"));
    // The fake chooser returns these queued answers in order; std::nullopt below stands for a
    // cancelled chooser.
    fake.chooser_answers = {std::string("/docs/chosen.pdf")};
    QVERIFY(s.click(kBrowseSource));
    QCOMPARE(fake.choosers.back().kind, std::string("open"));
    // The typed "/docs/start.pdf" is split into the start folder "/docs/" and the file name
    // "start", without its extension.
    QCOMPARE(fake.choosers.back().request.folder, std::string("/docs/"));
    QCOMPARE(fake.choosers.back().request.file_name, std::string("start"));
    QCOMPARE(fake.choosers.back().request.title, std::string("Select PDF document to convert"));
    QCOMPARE(s.find_as<QLineEdit>(kSource)->text(), QString("/docs/chosen.pdf"));
    // Choosing a source proposes the destination the same way that leaving the edited field does.
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString("/docs/chosen.txt"));

    // The save chooser: the extension appended unless the name has it.
    struct {
        const char* chosen;
        const char* field;
    } const saves[] = {
        {"/out/book", "/out/book.txt"},
        {"/out/BOOK.TXT", "/out/BOOK.TXT"},
        {"/out/book.txt.bak", "/out/book.txt.bak.txt"},
        {"/out/book.xtxt", "/out/book.xtxt.txt"},
    };
    for (const auto& save : saves) {
        fake.chooser_answers = {std::string(save.chosen)};
        QVERIFY(s.click(kBrowseDestination));
        QCOMPARE(fake.choosers.back().kind, std::string("save"));
        QCOMPARE(fake.choosers.back().request.title, std::string("Select the destination file"));
        QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString(save.field));
    }
    // Checked on the last save chooser, the one opened for "/out/book.xtxt".
    QCOMPARE(fake.choosers.back().request.filter, std::string("Text Documents (*.txt);;All Files (*)"));

    // Cancelled choosers change nothing.
    fake.chooser_answers = {std::nullopt, std::nullopt};
    QVERIFY(s.click(kBrowseSource));
    QVERIFY(s.click(kBrowseDestination));
    QCOMPARE(s.find_as<QLineEdit>(kSource)->text(), QString("/docs/chosen.pdf"));
    QCOMPARE(s.find_as<QLineEdit>(kDestination)->text(), QString("/out/book.xtxt.txt"));
    QVERIFY(fake.boxes.empty());
}

void files_page_test::long_names_are_not_cut()
{
    session s;
    QVERIFY(s.next());
    // The names are 309 and 289 characters long. Back hands them to the convertor, which must
    // receive them whole.
    const std::string destination = "/tmp/" + std::string(300, 'd') + ".txt";
    const std::string source = "/tmp/" + std::string(280, 's') + ".pdf";
    QVERIFY(s.type(kSource, source));
    QVERIFY(s.type(kDestination, destination));
    QVERIFY(s.back());
    QCOMPARE(s.convertor().source, source);
    QCOMPARE(s.convertor().destination, destination);
}

void files_page_test::help_and_f1_open_topic_1013()
{
    session s;
    // Help and F1 on the files page each open topic_1013.html, so the page list holds it twice.
    std::filesystem::create_directories(s.help_folder());
    write_bytes(s.help_folder() + "/topic_1013.html", "<p>files</p>");
    QVERIFY(s.next());
    QVERIFY(s.click(wizard_shell::kHelp));
    QTest::keyClick(&s.shell(), Qt::Key_F1);
    const std::string page = s.help_folder() + "/topic_1013.html";
    QCOMPARE(s.fake().help_pages, (std::vector<std::string>{page, page}));
    QVERIFY(s.fake().boxes.empty());
}

void files_page_test::missing_help_shows_the_message()
{
    session s;
    QVERIFY(s.next());
    // Without the help file an error box appears instead, nothing is opened, and the page stays on
    // 104.
    QVERIFY(s.click(wizard_shell::kHelp));
    QCOMPARE(s.fake().texts(gui_box::error),
             std::vector<std::string>{"Help file does not exist. Reinstall the program."});
    QVERIFY(s.fake().help_pages.empty());
    QCOMPARE(s.page(), 104);
}

// Without a folder of its own the wizard reads "<program>_help" beside
// the program, where the build puts the help pages.
void files_page_test::help_pages_beside_the_program()
{
    // Clearing help_folder makes the shell fall back to the application's folder plus
    // "<name>_help". For a program at /opt/x/app that gives /opt/x/app_help.
    session s([](test_product& product) { product.description.help_folder.clear(); });
    const std::string folder = QCoreApplication::applicationDirPath().toStdString() + "/" +
                               QCoreApplication::applicationName().toStdString() + "_help";
    QCOMPARE(s.shell().help_folder(), folder);
    QVERIFY(s.next());
    QVERIFY(s.click(wizard_shell::kHelp));
    // No "does not exist" box appears, so the build's folder holds topic_1013.html.
    QCOMPARE(s.fake().help_pages, std::vector<std::string>{folder + "/topic_1013.html"});
    QVERIFY(s.fake().boxes.empty());
}

// Every page's controls carry their dialog ids, and a label whose "&"
// names a control has that control as buddy (else the "&" is shown).
void files_page_test::controls_by_id_and_labels_with_buddies()
{
    session s;
    // For each page id, the dialog ids that page->control must find on that page.
    const struct {
        int page;
        std::vector<int> controls;
    } expected[] = {
        {103, {1337}},
        {104, {kSource, kBrowseSource, kUsePassword, kPassword, kDestination, kBrowseDestination}},
        {107, {kAll, kListed, kRange, kGraph}},
        {105, {1321, 1323, kFailureText}},
        {106, {1313, kOpenOnExit}},
    };
    for (const auto& e : expected) {
        wizard_page* page = s.shell().page_by_id(e.page);
        QVERIFY(page != nullptr);
        for (int id : e.controls)
            QVERIFY2(page->control(id) != nullptr, (std::to_string(e.page) + ": c" + std::to_string(id)).c_str());
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            const QString text = label->text();
            // "&&" shows a literal ampersand and is skipped; a single "&" marks a mnemonic, which
            // needs a buddy for its key to reach a control.
            if (text.contains('&') && !text.contains("&&"))
                QVERIFY2(label->buddy() != nullptr, qPrintable(text));
        }
    }
    // The five shell buttons are looked up through the shell, not through any page.
    for (int id : {wizard_shell::kBack, wizard_shell::kNext, wizard_shell::kFinish, wizard_shell::kCancel,
                   wizard_shell::kHelp})
        QVERIFY(s.shell().button(id) != nullptr);
}

void files_page_test::take_back_removes_only_what_the_run_put_in_place_data()
{
    QTest::addColumn<QString>("other");  // what another program did during the run
    QTest::addColumn<QStringList>("left");
    // With no interference the run's two pictures and both levels are all removed.
    QTest::newRow("nothing") << "" << QStringList{};
    QTest::newRow("replaced a picture of the run") << "replace" << QStringList{"page1.jpg"};
    QTest::newRow("removed a picture of the run") << "remove" << QStringList{};
    QTest::newRow("added a file") << "add" << QStringList{"notes.txt"};
}

// A run makes two levels of folder and puts two pictures in place. Taking
// it back removes the pictures that are still the run's files and the
// levels when they are then empty; a file that took a picture's name, or
// a file of another name, stays, and with it the levels.
void files_page_test::take_back_removes_only_what_the_run_put_in_place()
{
    QFETCH(QString, other);
    QFETCH(QStringList, left);
    // QTemporaryDir deletes root and anything left in it when the test ends.
    QTemporaryDir root;
    const std::string made = root.path().toStdString() + "/made";
    const std::string folder = made + "/pictures";
    // Two levels are made: "made" and "made/pictures".
    const dest_folder_run run(folder);
    run.create_levels();
    QVERIFY(std::filesystem::is_directory(folder));
    std::vector<pdfr::pdf_placed_file> placed;
    for (const char* name : {"page1.jpg", "page2.jpg"}) {
        write_bytes(folder + "/" + name, "the run's picture");
        // Each placed record keeps the name with the device and inode from lstat. A file later
        // renamed over that name has another inode, so take_back can tell it is not the run's.
        struct stat info {};
        QCOMPARE(::lstat((folder + "/" + name).c_str(), &info), 0);
        placed.push_back({name, info.st_dev, info.st_ino});
    }
    if (other == "replace") {
        // A new file renamed over the name, as programs save.
        write_bytes(folder + "/page1.jpg.new", "another program's picture");
        // Renaming replaces the directory entry with a new inode, as an editor's save does; the
        // name and kind of content look the same.
        std::filesystem::rename(folder + "/page1.jpg.new", folder + "/page1.jpg");
    } else if (other == "remove") {
        // A picture already gone must not stop take_back from removing the other picture and the
        // empty levels.
        std::filesystem::remove(folder + "/page1.jpg");
    } else if (other == "add") {
        write_bytes(folder + "/notes.txt", "another program's notes");
    }

    run.take_back(placed);
    QCOMPARE(folder_entries(folder), left);
    // "made" survives exactly when something is left in pictures, since a level is removed only
    // when empty.
    QCOMPARE(std::filesystem::exists(made), !left.isEmpty());
    if (other == "replace")
        QCOMPARE(read_bytes(folder + "/page1.jpg"), std::string("another program's picture"));
}

// QTEST_MAIN generates main, which creates the application object and runs every private slot. The
// moc include is needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(files_page_test)
#include "test_gui_files.moc"
