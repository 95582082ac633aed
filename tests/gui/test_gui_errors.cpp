// Reporting in the wizards: the internal-error dialog 114 in a child
// process (it ends the program), the warning dialog 115, the real boxes,
// the error list, the start without a display, the version check.
//
// The test program is also the child: "--child=<case>" runs a wizard
// through wizard_main with scripted services whose error dialogs are the
// real ones, drives it with a timer as a person would, and prints what the
// services were asked for ("url:", "clipboard:", ...) before it ends.
#include "gui_drive.h"
#include "scoped_environment.h"

#include "g_err_dlg.h"
#include "g_main.h"
#include "tk_errh.h"
#include "tk_excep.h"
#include "tk_mail.h"
#include "tk_regk.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

using namespace gui_test;
using test_support::scoped_environment;

namespace {

// Both the child's driver and the parent's dialog drivers poll at this period, so a dialog is
// acted on within one period of becoming the active modal widget.
constexpr int kDriverPeriod = 20;     // milliseconds between the child's steps
// run_child kills a child that takes longer than this and returns a result with status -1 and no
// lines.
constexpr int kChildTimeout = 30000;  // milliseconds a child may take
const char kRecipient[] = "bugs@example.org";

// Prints one "name:text" line with the text percent-encoded, so newlines and colons in a message
// stay on one line; run_child splits at the first colon and decodes. The flush puts each line in
// the pipe at once, before the child goes on or ends.
void say(const std::string& what, const std::string& text)
{
    std::printf("%s:%s\n", what.c_str(), QByteArray::fromStdString(text).toPercentEncoding().constData());
    std::fflush(stdout);
}

// ---- The child ----------------------------------------------------------

// Acts on the window every few milliseconds: through the pages to a run,
// then on dialog 114 by the case's action ("enter", "escape", "copy").
class child_driver : public QObject {
public:
    // Owned by the application object, so the driver lives until the application goes away without
    // anyone deleting it. Its timer starts at once and calls step every period.
    child_driver(std::string action, std::string source, std::string destination)
        : QObject(QCoreApplication::instance()), action_(std::move(action)), source_(std::move(source)),
          destination_(std::move(destination))
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { step(); });
        timer->start(kDriverPeriod);
    }

private:
    // Acts at most once per page: fills the two fields on page 104, clicks Next on every newly
    // seen page except 105, and gives any open error dialog precedence over the pages.
    void step()
    {
        // Checked before the page, because while the dialog is open the page does not change and
        // the page branch would do nothing.
        if (auto* dialog = qobject_cast<dlg_error_ex*>(QApplication::activeModalWidget())) {
            on_dialog(*dialog);
            return;
        }
        if (!wizard_shell::exists() || !wizard_shell::get().isVisible())
            return;
        wizard_shell& shell = wizard_shell::get();
        wizard_page* page = shell.current_page();
        // last_page_ starts at 0, so the first page seen is acted on; a page already handled is
        // skipped, so Next is not clicked again on each tick while the wizard is still moving on.
        if (page == nullptr || page->id() == last_page_)
            return;
        last_page_ = page->id();
        if (page->id() == 104) {
            page->control<QLineEdit>(kSource)->setText(QString::fromStdString(source_));
            page->control<QLineEdit>(kDestination)->setText(QString::fromStdString(destination_));
        }
        // On page 105 the driver clicks nothing and waits for the dialog to appear.
        if (page->id() != 105)
            QTest::mouseClick(shell.button(wizard_shell::kNext), Qt::LeftButton);
    }

    // The first tick that finds the dialog records its caption and performs the case's action. Any
    // later tick means the dialog survived that action, which the test expects for Escape and
    // Copy, so it reports still_open and closes the dialog with the "c1" button.
    void on_dialog(dlg_error_ex& dialog)
    {
        ++dialog_steps_;
        if (dialog_steps_ == 1) {
            say("caption", dialog.windowTitle().toStdString());
            // The key goes to the focused widget, as a person's key press would, so the dialog's
            // default-button handling decides what Enter does; the dialog itself is the fallback.
            QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
            if (action_ == "enter")
                QTest::keyClick(target, Qt::Key_Return);
            else if (action_ == "escape")
                QTest::keyClick(target, Qt::Key_Escape);
            else if (action_ == "copy")
                QTest::mouseClick(dialog.findChild<QPushButton*>("c1108"), Qt::LeftButton);
            return;
        }
        // Still open after Escape or Copy: say so, then OK.
        say("still_open", action_);
        if (action_ == "copy")
            say("system_clipboard", QGuiApplication::clipboard()->text().toStdString());
        QTest::mouseClick(dialog.findChild<QPushButton*>("c1"), Qt::LeftButton);
    }

    std::string action_;
    std::string source_;
    std::string destination_;
    int last_page_ = 0;
    // Counts the ticks on which the dialog was found; only the first one acts.
    int dialog_steps_ = 0;
};

// "--child=<where>:<action>" with where "entry" (the product cannot be
// made: an internal error before any window) or "worker" (an internal
// error at the run's first page), or "--child=wizard" (just the wizard).
int child_main(int argc, char** argv)
{
    // main only calls this when argv[1] starts with "--child=", so the prefix can be skipped
    // blindly. Example: "--child=worker:copy" gives where "worker" and action "copy";
    // "--child=wizard" gives where "wizard" and an empty action.
    const std::string mode = argv[1] + std::strlen("--child=");
    const auto colon = mode.find(':');
    const std::string where = mode.substr(0, colon);
    const std::string action = colon == std::string::npos ? std::string() : mode.substr(colon + 1);
    // Used when the parent passes no destination, as in the "wizard" mode.
    const std::string destination = argc > 2 ? argv[2] : "/tmp/unused.txt";

    fake_gui_services services;
    // The scripted services show the real error dialogs, so the driver works on the same widgets a
    // user would see.
    services.real_error_dialogs = true;
    std::string shot_name = "test_gui_errors-child-" + mode;
    // Colons become dashes, so "worker:copy" gives the name "test_gui_errors-child-worker-copy".
    std::replace(shot_name.begin(), shot_name.end(), ':', '-');
    shots pictures(shot_name);
    services.on_shown = [&pictures](QWidget& shown, const std::string& name) { pictures.take(shown, name); };
    // Only argv[0] is passed on (count 1), so the destination argument never reaches the wizard's
    // own argument handling.
    const int status = wizard_main(1, argv, [&]() -> std::unique_ptr<wizard_product> {
        if (where == "entry") {
            // The driver is created before the throw so its timer is already running when dialog
            // 114 opens.
            new child_driver(action, {}, {});
            // Throwing from the product factory makes the internal error happen before any wizard
            // window exists.
            throw tk_mail_assertion("child", 7);
        }
        auto product = std::make_unique<test_product>(std::string());
        if (where == "worker") {
            // The convertor raises the internal error at page 1 of the run.
            product->convertor.internal_at = {1};
            new child_driver(action, corpus("eu-001.pdf"), destination);
        }
        return product;
    }, &services);
    // Printed after wizard_main returns, in the order the services recorded the requests.
    for (const std::string& url : services.urls)
        say("url", url);
    for (const std::string& text : services.clipboard)
        say("clipboard", text);
    for (const std::string& text : services.error_ex_texts)
        say("error_ex", text);
    return status;
}

// ---- The parent's side ----------------------------------------------------

struct child_result {
    // Stays -1 when the child timed out or did not exit normally, so a crash never matches the
    // expected 255.
    int status = -1;
    // Keyed by the text before the first colon; each value is decoded, and entries keep the order
    // the child printed them in.
    std::map<std::string, std::vector<std::string>> lines;
    std::string err;

    // What the child said under this name, in order.
    std::vector<std::string> said(const std::string& what) const
    {
        const auto found = lines.find(what);
        return found == lines.end() ? std::vector<std::string>{} : found->second;
    }
};

// Starts this same executable with "--child=<mode>" plus the extra arguments and waits for it. On
// timeout it kills the child and returns the default result.
child_result run_child(const QString& mode, const QStringList& more, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child=" + mode} + more);
    child_result result;
    if (!child.waitForFinished(kChildTimeout)) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    result.status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const int colon = line.indexOf(':');
        // A colon at position 0 or none at all, as in the empty piece after the last newline, is
        // skipped.
        if (colon > 0)
            result.lines[line.left(colon).toStdString()].push_back(
                QByteArray::fromPercentEncoding(line.mid(colon + 1)).toStdString());
    }
    // Standard error is kept whole so tests can search it and print it on failure.
    result.err = child.readAllStandardError().toStdString();
    return result;
}

} // namespace

class errors_test : public QObject {
    Q_OBJECT
private slots:
    void internal_error_dialog_in_a_child_data();
    void internal_error_dialog_in_a_child();
    void warning_dialog_keys_continue_data();
    void warning_dialog_keys_continue();
    void real_question_box_has_no_as_default();
    void boxes_before_the_first_page_have_plain_captions();
    void error_list_keeps_20_one_line_entries();
    void no_display_gives_the_message_and_255();
    void version_check();
    void title_from_the_format();
};

void errors_test::internal_error_dialog_in_a_child_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");  // in the mail's subject
    // When stored is false, no key is written, so the recipient falls back to the makers' address.
    QTest::addColumn<bool>("stored");    // the store names kRecipient; else the makers' mailbox
    QTest::newRow("entry enter") << "entry:enter" << "Error" << "" << true;
    QTest::newRow("entry enter, makers") << "entry:enter" << "Error" << "" << false;
    QTest::newRow("entry escape") << "entry:escape" << "Error" << "" << true;
    QTest::newRow("entry copy") << "entry:copy" << "Error" << "" << true;
    // Once the wizard exists, the caption is its title followed by " Error"; the title "Testor 1.0
    // " ends in a space, hence the two spaces.
    QTest::newRow("worker enter") << "worker:enter" << "Testor 1.0  Error" << "Testor 1.0 " << true;
    QTest::newRow("worker enter, makers") << "worker:enter" << "Testor 1.0  Error" << "Testor 1.0 " << false;
    QTest::newRow("worker escape") << "worker:escape" << "Testor 1.0  Error" << "Testor 1.0 " << true;
    QTest::newRow("worker copy") << "worker:copy" << "Testor 1.0  Error" << "Testor 1.0 " << true;
}

// Enter sends the report (Send bug is the default), Escape does nothing,
// Copy puts the message on the clipboard and the error stream and keeps
// the dialog open; the program ends with 255 whatever the button.
void errors_test::internal_error_dialog_in_a_child()
{
    QFETCH(QString, mode);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(bool, stored);
    QTemporaryDir config;
    QTemporaryDir output;
    // The key is written only while XDG_CONFIG_HOME points at the temporary directory;
    // scoped_environment restores the variable after the block, and the child is given the same
    // directory below.
    if (stored) {
        // The recipient is a setting of the store.
        const scoped_environment settings("XDG_CONFIG_HOME", config.path().toStdString());
        tk_reg_key key;
        QCOMPARE(key.create(HKEY_CURRENT_USER, kBugReportKey, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr), 0);
        QCOMPARE(key.set_value(kRecipient, kBugReportValue), 0);
        key.close();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    // The offscreen platform lets the child build its windows without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const QString destination = output.path() + "/out.txt";
    const child_result child = run_child(mode, {destination}, environment);

    QCOMPARE(child.status, 255);
    QCOMPARE(child.said("caption"), std::vector<std::string>{caption.toStdString()});
    QCOMPARE(child.said("error_ex").size(), std::size_t{1});
    const std::string message = child.said("error_ex").front();
    // rfind at position 0 tests for a prefix: the message must begin with this text.
    QVERIFY(message.rfind("Internal error: \ncode=", 0) == 0);
    // The output file must not exist, because the internal error comes before or at the run's
    // first page.
    QVERIFY(!QFile::exists(destination));

    const std::string action = mode.section(':', 1).toStdString();
    if (action == "enter") {
        // Without a stored one the mail goes to the makers, under their name.
        const std::string recipient = stored ? std::string(kRecipient) : "Tessaly <" + tk_support_address() + ">";
        // The same recipient as the URL encodes it: the space becomes %20, "<" becomes %3C and ">"
        // becomes %3E.
        const std::string encoded =
            stored ? std::string(kRecipient) : "Tessaly%20%3C" + tk_support_address() + "%3E";
        // The whole URL must equal the one tk_bug_report_url builds; the prefix check below also
        // pins the mailto form independently of that function.
        QCOMPARE(child.said("url"),
                 std::vector<std::string>{tk_bug_report_url(recipient, title.toStdString(), message)});
        const std::string start = "mailto:" + encoded + "?subject=Bug%20report%20on%20";
        QVERIFY(child.said("url").front().rfind(start, 0) == 0);
        // Enter closes the dialog on the first step, so the driver never reaches its still_open
        // branch.
        QVERIFY(child.said("still_open").empty());
    } else {
        QVERIFY(child.said("url").empty());
        QCOMPARE(child.said("still_open"), std::vector<std::string>{action});
    }
    if (action == "copy") {
        QCOMPARE(child.said("clipboard"), std::vector<std::string>{message});
        QCOMPARE(child.said("system_clipboard"), std::vector<std::string>{message});
        // Copy also writes the message to standard error; on failure the captured stream is
        // printed.
        QVERIFY2(child.err.find(message) != std::string::npos, child.err.c_str());
    } else {
        QVERIFY(child.said("clipboard").empty());
    }
}

void errors_test::warning_dialog_keys_continue_data()
{
    QTest::addColumn<int>("key");
    // The checkbox ends up checked after an odd number of clicks, which the test expects to make
    // the handler quiet.
    QTest::addColumn<int>("toggles");  // clicks on "Do not show this dialog box again"
    QTest::newRow("enter") << static_cast<int>(Qt::Key_Return) << 0;
    QTest::newRow("escape") << static_cast<int>(Qt::Key_Escape) << 0;
    QTest::newRow("checked twice, enter") << static_cast<int>(Qt::Key_Return) << 2;
    QTest::newRow("checked once, escape") << static_cast<int>(Qt::Key_Escape) << 1;
}

void errors_test::warning_dialog_keys_continue()
{
    QFETCH(int, key);
    QFETCH(int, toggles);
    session s;
    s.fake().real_error_dialogs = true;
    // The convertor raises a warning at page 2, whose text is "Test warning at page 2".
    s.convertor().warn_at = {2};
    std::string caption;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<dlg_error_continue*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        caption = dialog->windowTitle().toStdString();
        for (int i = 0; i < toggles; ++i)
            QTest::mouseClick(dialog->findChild<QCheckBox*>("c1222"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
        // Either key must let the run continue.
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    });
    driver.start(kDriverPeriod);
    const std::string destination = s.out("out.txt");
    QVERIFY(s.start_run(corpus("eu-001.pdf"), destination));
    // Reaching page 106 within ten seconds shows that the run went on after the warning.
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, 10000);
    QCOMPARE(caption, std::string(kTitle) + " Error");
    QCOMPARE(s.fake().continue_texts, std::vector<std::string>{"Test warning at page 2"});
    QCOMPARE(s.shell().errors(), std::vector<std::string>{"Test warning at page 2"});
    // Zero or two clicks leave quiet off; one click turns it on.
    QCOMPARE(error_handler::get().quiet(), toggles % 2 == 1);
    QVERIFY(QFile::exists(QString::fromStdString(destination)));
}

// One question through the real box: caption, icon, No as the default.
void errors_test::real_question_box_has_no_as_default()
{
    session s;
    s.fake().real_boxes = true;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool no_is_default = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        caption = box->windowTitle();
        icon = box->icon();
        no_is_default = box->defaultButton() == box->button(QMessageBox::No);
        // Return triggers the default button, which must be No, so the cancel is declined.
        QTest::keyClick(box, Qt::Key_Return);
    });
    driver.start(kDriverPeriod);
    QVERIFY(s.next());
    QVERIFY(s.cancel());
    QCOMPARE(caption, QString(kTitle) + " Question");
    QCOMPARE(icon, QMessageBox::Question);
    QVERIFY(no_is_default);
    QVERIFY(s.shell().isVisible());
    // Declining leaves the wizard visible on page 104.
    QCOMPARE(s.page(), 104);
}

void errors_test::boxes_before_the_first_page_have_plain_captions()
{
    // Without a session, no wizard window exists, so the boxes get plain captions and no owner.
    fake_gui_services fake;
    wizard_shell::error("e");
    wizard_shell::message("m");
    // The fake services answer the question with no.
    QVERIFY(!wizard_shell::question("q"));
    QCOMPARE(fake.boxes.size(), std::size_t{3});
    QCOMPARE(fake.boxes[0].caption, std::string("Error"));
    QCOMPARE(fake.boxes[1].caption, std::string("Message"));
    QCOMPARE(fake.boxes[2].caption, std::string("Question"));
    for (const auto& box : fake.boxes)
        QVERIFY(!box.had_owner);

    // A report before the window: shown with the plain caption, not listed.
    wizard_reporter reporter;
    error_handler handler(reporter);
    // With no window, the report is shown only as a box with the plain caption; the true flag says
    // the caller can continue.
    handler.handle(tk_exception("before", 1), true);
    QCOMPARE(fake.boxes.back().caption, std::string("Error"));
    QCOMPARE(fake.boxes.back().text, std::string("before"));
}

void errors_test::error_list_keeps_20_one_line_entries()
{
    session s;
    // Twenty-one two-line errors: the list keeps the first 20 with the newline turned into a
    // space, while all 21 are still shown as boxes.
    for (int i = 1; i <= 21; ++i)
        error_handler::get().handle(tk_exception("line one\nline two " + std::to_string(i), 1), true);
    const std::vector<std::string> listed = s.shell().errors();
    QCOMPARE(listed.size(), std::size_t{20});
    QCOMPARE(listed.front(), std::string("line one line two 1"));
    QCOMPARE(listed.back(), std::string("line one line two 20"));
    QCOMPARE(s.fake().texts(gui_box::error).size(), std::size_t{21});
    QCOMPARE(s.fake().texts(gui_box::error).back(), std::string("line one line two 21"));

    // A caller that cannot continue ends quietly after the box.
    QVERIFY_THROWS_EXCEPTION(tk_final_exception, error_handler::get().handle(tk_exception("last", 1), false));
}

void errors_test::no_display_gives_the_message_and_255()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With both display variables removed and the xcb platform forced, the child cannot open the
    // GUI and must report this and end with 255.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    const child_result child = run_child("wizard", {}, environment);
    QCOMPARE(child.status, 255);
    QVERIFY2(child.err.find("Failed to initialize GUI library\n") != std::string::npos, child.err.c_str());
}

void errors_test::version_check()
{
    struct {
        const char* version;
        bool ok;
    } const cases[] = {{"6.4.2", true}, {"6.4", true}, {"6.10.0", true}, {"7.0.1", true},
                       {"6.3.9", false}, {"5.15.8", false}, {"", false}, {"six", false}};
    for (const auto& c : cases)
        QVERIFY2(gui_version_ok(c.version) == c.ok, c.version);
    QCOMPARE(std::string(kGuiVersionMessage),
             std::string("Incorrect version of the Qt library. Qt 6.4\nor later is required to proceed with the "
                         "application."));
}

void errors_test::title_from_the_format()
{
    wizard_description d;
    d.version_major = 2;
    d.version_minor = 1;
    // The format receives the major and minor numbers and then a string; here the string adds
    // nothing, leaving the trailing space in "Vornel 2.1 ".
    d.title_format = "Vornel %d.%d %s";
    QCOMPARE(wizard_title(d), std::string("Vornel 2.1 "));
    // "%%" becomes a single percent sign, as in printf.
    d.title_format = "100%% %d";
    QCOMPARE(wizard_title(d), std::string("100% 2"));
}

int main(int argc, char** argv)
{
    // The child branch runs before any QApplication is made, so the child builds its own
    // application inside wizard_main.
    if (argc > 1 && std::strncmp(argv[1], "--child=", std::strlen("--child=")) == 0)
        return child_main(argc, argv);
    // Every other invocation runs the test slots of errors_test.
    QApplication application(argc, argv);
    errors_test test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_gui_errors.moc"
