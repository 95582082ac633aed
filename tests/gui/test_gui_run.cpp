// The conversion from the progress page, acting through the window:
// Cancel on every page and during a run, a failing run and a new one,
// closing while the worker waits on a box, warnings and internal errors
// of the worker, the completion page.
#include "gui_drive.h"

#include "g_pages.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using pdfr::run_outcome;

using namespace gui_test;

namespace {

constexpr int kRunTimeout = 60000;       // milliseconds a whole test run may take

// Reads label 1323 on the progress page, whose text the tests compare with "Processing page N of
// M".
std::string counters_text(session& s)
{
    return s.shell().page_by_id(progress_page::kId)->control<QLabel>(1323)->text().toStdString();
}

// Every text the window shows a reader now, header included.
QString shown_texts(session& s)
{
    // Only visible labels are joined, one per line, so a hidden label's text cannot make a check
    // pass or fail.
    QString texts;
    for (const QLabel* label : s.shell().findChildren<QLabel*>())
        if (label->isVisible())
            texts += label->text() + "\n";
    return texts;
}

} // namespace

// Each slot starts its own session; the convertor's knobs (page_ms, finish_ms, fail_at, warn_at
// and the others) shape the run before it starts.
class run_test : public QObject {
    Q_OBJECT
private slots:
    void cancel_on_every_page_data();
    void cancel_on_every_page();
    void cancel_mid_run_stops_the_worker_and_leaves_nothing();
    void cancel_no_lets_the_run_finish();
    void completion_waits_for_the_end_of_the_worker();
    void failure_at_page_2_then_back_and_a_new_run();
    void overwrite_consent_keeps_the_old_file_until_a_run_succeeds();
    void unexpected_exception_fails_the_run();
    void closing_while_the_worker_waits_on_a_box_returns_at_once();
    void internal_error_on_the_worker_ends_with_255_after_the_worker();
    void do_not_show_silences_warnings_not_errors();
    void warning_abort_fails_the_run();
    void finish_opens_the_result_only_when_checked();
    void help_on_welcome_progress_and_completion_pages();
};

void run_test::cancel_on_every_page_data()
{
    QTest::addColumn<int>("page");
    // One row for each page, named by its id: welcome 103, files 104, settings 107, progress 105,
    // completion 106.
    for (int page : {103, 104, 107, 105, 106})
        QTest::newRow(std::to_string(page).c_str()) << page;
}

// No keeps the page as it was; Yes closes the window.
void run_test::cancel_on_every_page()
{
    QFETCH(int, page);
    session s;
    if (page == 104)
        QVERIFY(s.next());
    // Files filled and accepted move the wizard to 107; from there Next starts a run on 105.
    if (page == 107 || page == 105)
        QVERIFY(s.files(corpus("eu-001.pdf"), s.out("out.txt")));
    if (page == 105) {
        // 200 ms a page keeps the run on the progress page long enough for Cancel to find it
        // there.
        s.convertor().page_ms = 200;
        QVERIFY(s.next());
    }
    if (page == 106) {
        // The completion page is reached only after a whole run, so the test waits for it.
        QVERIFY(s.start_run(corpus("eu-001.pdf"), s.out("out.txt")));
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    }
    QCOMPARE(s.page(), page);

    // No to the cancel question leaves the window shown on the same page.
    s.fake().answers = {false};
    QVERIFY(s.cancel());
    QCOMPARE(s.fake().texts(gui_box::question), std::vector<std::string>{kCancelQuestion});
    QCOMPARE(s.fake().boxes.back().caption, std::string(kTitle) + " Question");
    QVERIFY(s.shell().isVisible());
    QCOMPARE(s.page(), page);

    // Yes closes the window with status 0. Both questions count, giving two boxes, and nothing is
    // opened.
    s.fake().answers = {true};
    QVERIFY(s.cancel());
    QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
    QCOMPARE(s.shell().exit_status(), 0);
    QCOMPARE(s.fake().boxes.size(), std::size_t{2});
    QVERIFY(s.fake().opened.empty());
}

void run_test::cancel_mid_run_stops_the_worker_and_leaves_nothing()
{
    session s;
    s.convertor().page_ms = 20;
    const std::string destination = s.out("out.txt");
    QVERIFY(s.start_run(corpus("reportlab-userguide.pdf"), destination));
    QVERIFY(s.cancel_mid_run(10, kRunTimeout));

    // A stopped run leaves neither the destination nor any other file in the output folder.
    QCOMPARE(s.convertor().outcome(), run_outcome::stopped);
    QVERIFY(s.convertor().pages_written.load() < 134);
    QVERIFY(!std::filesystem::exists(destination));
    QCOMPARE(folder_entries(s.out("")), QStringList());
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
}

void run_test::cancel_no_lets_the_run_finish()
{
    session s;
    s.convertor().page_ms = 40;
    const std::string destination = s.out("out.txt");
    QVERIFY(s.start_run(corpus("us-017.pdf"), destination));
    // Waiting for one finished page makes the question come mid-run.
    QTRY_VERIFY_WITH_TIMEOUT(s.convertor().pages().pages_done.load() >= 1, kRunTimeout);
    s.fake().answers = {false};
    // No lets the run go on; all seven pages are written and the completion page appears.
    QVERIFY(s.cancel());
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    QCOMPARE(read_bytes(destination), std::string("page 1\npage 2\npage 3\npage 4\npage 5\npage 6\npage 7\n"));
    QCOMPARE(counters_text(s), std::string("Processing page 7 of 7"));
}

// The counters reach 100 % before the destination is written: the
// completion page comes only when the worker has ended with success.
void run_test::completion_waits_for_the_end_of_the_worker()
{
    session s;
    // 600 ms after the last page delays the worker's end, so the counter reads "3 of 3" while the
    // page is still 105.
    s.convertor().finish_ms = 600;
    const std::string destination = s.out("out.txt");
    QVERIFY(s.start_run(corpus("eu-001.pdf"), destination));
    QTRY_COMPARE_WITH_TIMEOUT(counters_text(s), std::string("Processing page 3 of 3"), kRunTimeout);
    QCOMPARE(s.page(), 105);
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    QCOMPARE(read_bytes(destination), std::string("page 1\npage 2\npage 3\n"));
    QCOMPARE(s.convertor().outcome(), run_outcome::succeeded);
}

void run_test::failure_at_page_2_then_back_and_a_new_run()
{
    session s;
    s.convertor().fail_at = {2};
    std::vector<int> shown;
    // Every shown page id is recorded, to prove that 106 never appeared during the failed run.
    QObject::connect(&s.shell(), &wizard_shell::page_shown, [&](int id) { shown.push_back(id); });
    const std::string destination = s.out("out.txt");
    QVERIFY(s.start_run(corpus("eu-001.pdf"), destination));
    QTRY_VERIFY_WITH_TIMEOUT(s.shows(kFailureText), kRunTimeout);

    s.snap("105-failed");
    QCOMPARE(s.page(), 105);
    QCOMPARE(s.fake().texts(gui_box::error), std::vector<std::string>{"Test failure at page 2"});
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
    QCOMPARE(s.fake().boxes[0].caption, std::string(kTitle) + " Error");
    QVERIFY(s.shows(kFailureText) && s.find_as<QLabel>(kFailureText)->text().contains("Test failure at page 2"));
    QCOMPARE(s.shell().errors(), std::vector<std::string>{"Test failure at page 2"});
    QCOMPARE(s.convertor().outcome(), run_outcome::failed);
    QVERIFY(std::find(shown.begin(), shown.end(), 106) == shown.end());
    // A failed run leaves no destination and no other file in the output folder.
    QVERIFY(!std::filesystem::exists(destination));
    QCOMPARE(folder_entries(s.out("")), QStringList());
    QVERIFY(s.find(wizard_shell::kBack)->isEnabled());
    QVERIFY(!s.find(wizard_shell::kNext)->isEnabled());
    // The page no longer says that the conversion goes on.
    QVERIFY2(!shown_texts(s).contains("in progress") && !shown_texts(s).contains("Please wait"),
             qPrintable(shown_texts(s)));
    QCOMPARE(s.shell().findChild<QLabel*>("header_subtitle")->text(),
             QString(progress_page::kFailedSubtitle));
    QVERIFY(!s.shows(progress_page::kRunningText));

    // Back, then a new run that succeeds.
    QVERIFY(s.back());
    QCOMPARE(s.page(), 107);
    s.convertor().fail_at.clear();
    QVERIFY(s.next());
    QCOMPARE(s.page(), 105);
    QVERIFY(!s.shows(kFailureText));
    QVERIFY(s.shows(progress_page::kRunningText));
    QCOMPARE(s.shell().findChild<QLabel*>("header_subtitle")->text(),
             QString(progress_page::kRunningSubtitle));
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    QCOMPARE(read_bytes(destination), std::string("page 1\npage 2\npage 3\n"));
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
}

void run_test::overwrite_consent_keeps_the_old_file_until_a_run_succeeds()
{
    session s;
    const std::string destination = s.out("old.txt");
    write_bytes(destination, "old\n");
    s.convertor().fail_at = {2};
    // true consents to overwriting. The failed run below must still leave the old file alone, and
    // no other file beside it.
    s.fake().answers = {true};
    QVERIFY(s.start_run(corpus("eu-001.pdf"), destination));
    QCOMPARE(s.fake().texts(gui_box::question),
             std::vector<std::string>{"Destination file already exists. Overwrite?"});
    QTRY_VERIFY_WITH_TIMEOUT(s.shows(kFailureText), kRunTimeout);
    QCOMPARE(read_bytes(destination), std::string("old\n"));
    QCOMPARE(folder_entries(s.out("")), QStringList{"old.txt"});

    QVERIFY(s.back());
    s.convertor().fail_at.clear();
    QVERIFY(s.next());
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    QCOMPARE(read_bytes(destination), std::string("page 1\npage 2\npage 3\n"));
    // After success the old name holds the new text and the folder holds only that one file.
    QCOMPARE(folder_entries(s.out("")), QStringList{"old.txt"});
}

void run_test::unexpected_exception_fails_the_run()
{
    session s;
    // An unexpected exception shows its box and failure text, but unlike fail_at it adds nothing
    // to errors().
    s.convertor().unexpected_at = {2};
    QVERIFY(s.start_run(corpus("eu-001.pdf"), s.out("out.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(s.shows(kFailureText), kRunTimeout);
    QCOMPARE(s.fake().texts(gui_box::error), std::vector<std::string>{"Unexpected failure at page 2"});
    QVERIFY(s.shell().errors().empty());
    QVERIFY(s.shows(kFailureText) && s.find_as<QLabel>(kFailureText)->text().contains("Unexpected failure at page 2"));
    QCOMPARE(s.page(), 105);
}

// The worker posts its error box while the test holds the event loop
// back; closing the window answers it with "cancel" at once.
void run_test::closing_while_the_worker_waits_on_a_box_returns_at_once()
{
    session s;
    s.convertor().fail_at = {2};
    s.convertor().page_ms = 100;
    QVERIFY(s.start_run(corpus("eu-001.pdf"), s.out("out.txt")));
    // Sleeping on this thread processes no events, so the worker's box is posted but never shown.
    // waiting() reaching 1 means the worker is blocked on it; the loop gives up after kRunTimeout
    // tries of 1 ms.
    for (int i = 0; i < kRunTimeout && s.shell().port().waiting() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCOMPARE(s.shell().port().waiting(), 1);

    // Closing answers the waiting box itself: a close that waited for the
    // worker's box would never return here, since nothing else answers it.
    s.shell().close_wizard(0);
    QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
    // waiting() falling to 0 shows the worker was released by the close, not by a shown box.
    QTRY_COMPARE_WITH_TIMEOUT(s.shell().port().waiting(), 0, kCloseLimit);
    QCoreApplication::processEvents();
    QVERIFY(s.fake().boxes.empty());
    // The fake services were never called from the worker thread.
    QCOMPARE(s.fake().off_thread_calls, 0);
}

void run_test::internal_error_on_the_worker_ends_with_255_after_the_worker()
{
    session s;
    s.convertor().internal_at = {2};
    const std::string destination = s.out("out.txt");
    QVERIFY(s.start_run(corpus("eu-001.pdf"), destination));
    QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kRunTimeout);
    // The status is -1; as an 8-bit process exit code that reads 255, which the cast shows.
    QCOMPARE(s.shell().exit_status(), -1);
    QCOMPARE(static_cast<unsigned char>(s.shell().exit_status()), 255);
    QCOMPARE(s.fake().error_ex_texts.size(), std::size_t{1});
    // rfind with position 0 finds the text only at the start, so this is a prefix test.
    QVERIFY(s.fake().error_ex_texts[0].rfind("Internal error: \ncode=", 0) == 0);
    QVERIFY(s.fake().boxes.empty());
    QCOMPARE(s.convertor().outcome(), run_outcome::failed);
    QVERIFY(!std::filesystem::exists(destination));
}

// "Do not show this dialog box again" silences later warnings; error boxes
// still show. Everything is listed.
void run_test::do_not_show_silences_warnings_not_errors()
{
    session s;
    s.convertor().warn_at = {1, 2};
    s.convertor().fail_at = {3};
    // Only page 1's warning reaches a box; this answer lets the run go on and silences the rest,
    // so page 2's warning shows nothing while page 3's failure still shows its error box.
    s.fake().continue_answers = {continue_answer{false, true}};
    QVERIFY(s.start_run(corpus("eu-001.pdf"), s.out("out.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(s.shows(kFailureText), kRunTimeout);
    QCOMPARE(s.fake().continue_texts, std::vector<std::string>{"Test warning at page 1"});
    QCOMPARE(s.fake().texts(gui_box::error), std::vector<std::string>{"Test failure at page 3"});
    QCOMPARE(s.shell().errors(), (std::vector<std::string>{"Test warning at page 1", "Test warning at page 2",
                                                           "Test failure at page 3"}));
    // The silencing is held by the error_handler singleton, and it is still set after the run.
    QVERIFY(error_handler::get().quiet());
}

void run_test::warning_abort_fails_the_run()
{
    session s;
    s.convertor().warn_at = {2};
    // This answer to page 2's warning aborts the run: no error box, a failed outcome and no
    // destination.
    s.fake().continue_answers = {continue_answer{true, false}};
    const std::string destination = s.out("out.txt");
    QVERIFY(s.start_run(corpus("eu-001.pdf"), destination));
    QTRY_VERIFY_WITH_TIMEOUT(s.shows(kFailureText), kRunTimeout);
    QCOMPARE(s.fake().continue_texts, std::vector<std::string>{"Test warning at page 2"});
    QVERIFY(s.fake().boxes.empty());
    QCOMPARE(s.convertor().outcome(), run_outcome::failed);
    QVERIFY(!std::filesystem::exists(destination));
    QVERIFY(!error_handler::get().quiet());
}

void run_test::finish_opens_the_result_only_when_checked()
{
    // Two full sessions: one keeps "open on exit" checked, the other clears it before Finish.
    for (const bool keep_checked : {true, false}) {
        session s;
        const std::string destination = s.out("out.txt");
        QVERIFY(s.start_run(corpus("eu-001.pdf"), destination));
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
        QCOMPARE(counters_text(s), std::string("Processing page 3 of 3"));
        QVERIFY(s.find_as<QCheckBox>(kOpenOnExit)->isChecked());
        QVERIFY(!s.find(wizard_shell::kNext)->isVisible());
        if (!keep_checked)
            QVERIFY(s.click(kOpenOnExit));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_VERIFY_WITH_TIMEOUT(!s.shell().isVisible(), kCloseLimit);
        QCOMPARE(s.shell().exit_status(), 0);
        QCOMPARE(s.convertor().open_on_exit, keep_checked);
        // The result is opened only when the box stayed checked.
        QCOMPARE(s.fake().opened, keep_checked ? std::vector<std::string>{destination} : std::vector<std::string>{});
    }
}

void run_test::help_on_welcome_progress_and_completion_pages()
{
    session s;
    std::filesystem::create_directories(s.help_folder());
    write_bytes(s.help_folder() + "/index.html", "<p>index</p>");
    write_bytes(s.help_folder() + "/topic_1012.html", "<p>welcome</p>");
    // The welcome page's help does nothing without a topic.
    QVERIFY(s.click(wizard_shell::kHelp));
    // Even with topic_1012.html present, Help and F1 on the welcome page open nothing.
    QTest::keyClick(&s.shell(), Qt::Key_F1);
    QVERIFY(s.fake().help_pages.empty());

    s.convertor().page_ms = 100;
    QVERIFY(s.start_run(corpus("eu-001.pdf"), s.out("out.txt")));
    // The progress page's help opens index.html.
    QVERIFY(s.click(wizard_shell::kHelp));
    QCOMPARE(s.fake().help_pages, std::vector<std::string>{s.help_folder() + "/index.html"});

    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    // On the completion page Help is disabled and F1 adds no page, so the list still holds one.
    QVERIFY(!s.find(wizard_shell::kHelp)->isEnabled());
    QTest::keyClick(&s.shell(), Qt::Key_F1);
    QCOMPARE(s.fake().help_pages.size(), std::size_t{1});
    QVERIFY(s.fake().boxes.empty());
}

QTEST_MAIN(run_test)
#include "test_gui_run.moc"
