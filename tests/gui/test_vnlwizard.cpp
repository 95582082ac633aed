// vnlwizard through its window: the whole path on corpus documents with
// the workbook equal to VNLAGENT's for the same settings, the files and
// settings pages refusing bad input, the settings kept between two
// starts, Cancel during a long run, a run that fails after the last page,
// Finish with and without "Open on exit", and the help topics.
#include "product_drive.h"
#include "vnl_shel.h"

#include "pdf_doc.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

using namespace gui_test;

namespace {

constexpr int kRunTimeout = 60000;  // milliseconds a converting run may take
constexpr int kCloseLimit = 1000;   // milliseconds from Yes to the closed window
constexpr char kVnlTitle[] = "Vornel 2.1 ";

std::unique_ptr<wizard_product> make_wizard()
{
    return std::make_unique<vornel_wizard>();
}

QStringList entries(const std::string& folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

std::string help_page(const char* name)
{
    return QCoreApplication::applicationDirPath().toStdString() + "/" +
           QCoreApplication::applicationName().toStdString() + "_help/" + name;
}

} // namespace

class vnlwizard_test : public QObject {
    Q_OBJECT
private slots:
    void whole_path_equals_the_agent_data();
    void whole_path_equals_the_agent();
    void bad_files_keep_the_files_page_data();
    void bad_files_keep_the_files_page();
    void bad_range_keeps_the_settings_page();
    void overwrite_no_keeps_the_old_workbook();
    void failure_after_the_last_page_keeps_the_old_workbook();
    void settings_round_trip();
    void damaged_store_gives_the_defaults();
    void cancel_mid_run_leaves_nothing();
    void help_topics();
    void proposal_beside_the_source();

private:
    // A new settings folder and output folder for each case.
    std::unique_ptr<QTemporaryDir> config_dir_;
    std::unique_ptr<QTemporaryDir> out_dir_;
    std::string config() const { return config_dir_->path().toStdString(); }
    std::string out(const std::string& name) const { return out_dir_->path().toStdString() + "/" + name; }
    void fresh()
    {
        config_dir_ = std::make_unique<QTemporaryDir>();
        out_dir_ = std::make_unique<QTemporaryDir>();
    }
};

void vnlwizard_test::whole_path_equals_the_agent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("range");
    QTest::addColumn<bool>("graph");
    QTest::addColumn<bool>("open");
    QTest::newRow("eu-001") << "eu-001.pdf" << "" << "" << true << true;
    QTest::newRow("us-017 no graph") << "us-017.pdf" << "" << "2,1-2" << false << false;
    QTest::newRow("health_protected") << "health_protected.pdf" << "ownerpass" << "2,1-2" << false << true;
    QTest::newRow("password-example") << "password-example.pdf" << "test" << "" << true << false;
}

// Every page, then Finish; the workbook is VNLAGENT's byte for byte.
void vnlwizard_test::whole_path_equals_the_agent()
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(QString, range);
    QFETCH(bool, graph);
    QFETCH(bool, open);
    fresh();
    const std::string source = corpus(file.toStdString().c_str());
    const std::string destination = out("wizard.xls");
    {
        product_session s(config(), make_wizard);
        QCOMPARE(s.shell().windowTitle(), QString(kVnlTitle));
        QCOMPARE(s.page(), 103);
        QVERIFY(s.next());
        QCOMPARE(s.page(), 104);
        QVERIFY(s.files(source, destination, password.toStdString()));
        QCOMPARE(s.page(), 107);
        QVERIFY(s.check(vornel_wizard::kGraphTables, graph));
        QVERIFY(s.range(range.toStdString()));
        QVERIFY(s.next());
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
        QVERIFY(s.check(kOpenOnExit, open));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_VERIFY(s.closed());
        QCOMPARE(s.fake().opened, open ? std::vector<std::string>{destination} : std::vector<std::string>{});
        QVERIFY(s.fake().boxes.empty());
    }

    QStringList arguments{"--src=" + QString::fromStdString(source), "--dest=" + QString::fromStdString(out("agent.xls"))};
    if (!range.isEmpty())
        arguments << "--pages=" + range;
    if (!password.isEmpty())
        arguments << "--pswd=" + password;
    if (!graph)
        arguments << "--no_graph";
    QCOMPARE(run_agent(TESSALY_VNLAGENT, arguments), 0);
    const std::string wizard = read_whole(destination);
    QVERIFY(!wizard.empty());
    QVERIFY(wizard == read_whole(out("agent.xls")));
}

void vnlwizard_test::bad_files_keep_the_files_page_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");  // "@" stands for the output folder
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    const QString eu = QString::fromStdString(corpus("eu-001.pdf"));
    QTest::newRow("empty document") << QString::fromStdString(corpus("empty-0byte.pdf")) << "@/out.xls" << ""
                                    << QString(kCannotReadPdf);
    QTest::newRow("wrong password") << QString::fromStdString(corpus("password-example.pdf")) << "@/out.xls"
                                    << "wrong" << QString(kIncorrectPassword);
    QTest::newRow("missing source") << "@/missing.pdf" << "@/out.xls" << ""
                                    << "Source file does not exist.\nPlease verify the correct file name was given.";
    QTest::newRow("missing folder") << eu << "@/missing/out.xls" << ""
                                    << "Destination path does not exist.\nPlease verify the correct path was given.";
    QTest::newRow("read-only") << eu << "@/read-only.xls" << ""
                               << "Destination name specifies an existing read-only file.";
    QTest::newRow("folder") << eu << "@" << "" << "Destination name should specify a file, not folder.";
}

void vnlwizard_test::bad_files_keep_the_files_page()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, password);
    QFETCH(QString, text);
    fresh();
    {
        std::ofstream(out("read-only.xls")) << "old";
    }
    std::filesystem::permissions(out("read-only.xls"), std::filesystem::perms::owner_read);
    const auto place = [&](const QString& path) {
        std::string p = path.toStdString();
        if (!p.empty() && p[0] == '@')
            p = out_dir_->path().toStdString() + p.substr(1);
        return p;
    };
    product_session s(config(), make_wizard);
    QVERIFY(s.files(place(source), place(destination), password.toStdString()));
    QCOMPARE(s.page(), 104);
    QCOMPARE(s.fake().texts(gui_box::error), std::vector<std::string>{text.toStdString()});
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
    QCOMPARE(s.fake().boxes[0].caption, std::string(kVnlTitle) + " Error");
    QCOMPARE(read_whole(out("read-only.xls")), std::string("old"));
}

void vnlwizard_test::bad_range_keeps_the_settings_page()
{
    fresh();
    product_session s(config(), make_wizard);
    QVERIFY(s.files(corpus("eu-001.pdf"), out("out.xls")));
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

void vnlwizard_test::overwrite_no_keeps_the_old_workbook()
{
    fresh();
    std::ofstream(out("old.xls")) << "old";
    product_session s(config(), make_wizard);
    s.fake().answers = {false};
    QVERIFY(s.files(corpus("eu-001.pdf"), out("old.xls")));
    QCOMPARE(s.page(), 104);
    QCOMPARE(s.fake().texts(gui_box::question),
             std::vector<std::string>{"Destination file already exists. Overwrite?"});
    QCOMPARE(read_whole(out("old.xls")), std::string("old"));
}

// Yes to overwriting, then a run that cannot write more than 20 KB: the
// message on the progress page, no completion page, the old file as it
// was and nothing else in its folder.
void vnlwizard_test::failure_after_the_last_page_keeps_the_old_workbook()
{
    fresh();
    std::ofstream(out("old.xls")) << "old";
    product_session s(config(), make_wizard);
    std::vector<int> shown;
    QObject::connect(&s.shell(), &wizard_shell::page_shown, [&](int id) { shown.push_back(id); });
    s.fake().answers = {true};
    QVERIFY(s.files(corpus("reportlab-userguide.pdf"), out("old.xls")));
    QCOMPARE(s.page(), 107);
    QVERIFY(s.range("1-40"));

    rlimit old_limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit limit = old_limit;
    limit.rlim_cur = 20 * 1024;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool started = s.next();
    const bool failed = QTest::qWaitFor([&] { return s.shows(kFailureText); }, kRunTimeout);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    QVERIFY(started);
    QVERIFY(failed);

    s.snap("105-failed");
    QCOMPARE(s.page(), 105);
    QCOMPARE(s.fake().texts(gui_box::error).size(), std::size_t{1});
    QVERIFY(!s.find_as<QLabel>(kFailureText)->text().isEmpty());
    QVERIFY(std::find(shown.begin(), shown.end(), 106) == shown.end());
    QCOMPARE(read_whole(out("old.xls")), std::string("old"));
    QCOMPARE(entries(out("")), QStringList{"old.xls"});
}

// A second start shows what the first one chose, but no password.
void vnlwizard_test::settings_round_trip()
{
    fresh();
    const std::string source = corpus("password-example.pdf");
    const std::string destination = out("kept.xls");
    {
        product_session s(config(), make_wizard);
        QVERIFY(s.files(source, destination, "test"));
        QVERIFY(s.check(vornel_wizard::kGraphTables, false));
        QVERIFY(s.range("2,1-2"));
        QVERIFY(s.next());
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
        QVERIFY(s.check(kOpenOnExit, false));
        QVERIFY(s.click(wizard_shell::kFinish));
        QTRY_VERIFY(s.closed());
    }
    product_session s(config(), make_wizard);
    QVERIFY(s.next());
    QCOMPARE(s.text(kSource), source);
    QCOMPARE(s.text(kDestination), destination);
    QVERIFY(!s.find_as<QCheckBox>(kUsePassword)->isChecked());
    QCOMPARE(s.text(kPassword), std::string());
    QVERIFY(!s.product<vornel_wizard>().convertor.graph_tables());
    // The document needs its password again.
    QVERIFY(s.files(source, destination, "test"));
    QCOMPARE(s.page(), 104);
    s.fake().answers = {true};
    QVERIFY(s.next());
    QCOMPARE(s.page(), 107);
    QVERIFY(!s.find_as<QCheckBox>(vornel_wizard::kGraphTables)->isChecked());
    QVERIFY(s.find_as<QRadioButton>(kListed)->isChecked());
    QCOMPARE(s.text(kRange), std::string("2,1-2"));
    QVERIFY(s.next());
    QTRY_COMPARE_WITH_TIMEOUT(s.page(), 106, kRunTimeout);
    QVERIFY(!s.find_as<QCheckBox>(kOpenOnExit)->isChecked());
}

void vnlwizard_test::damaged_store_gives_the_defaults()
{
    fresh();
    std::filesystem::create_directories(config() + "/Tessaly");
    std::ofstream(config() + "/Tessaly/Vornel.reg", std::ios::binary) << "\x01\xff[garbage\n=";
    product_session s(config(), make_wizard);
    QVERIFY(s.next());
    QCOMPARE(s.text(kSource), std::string());
    QCOMPARE(s.text(kDestination), std::string());
    QVERIFY(s.files(corpus("eu-001.pdf"), out("d.xls")));
    QVERIFY(s.find_as<QCheckBox>(vornel_wizard::kGraphTables)->isChecked());
    QVERIFY(s.find_as<QRadioButton>(kAll)->isChecked());
}

void vnlwizard_test::cancel_mid_run_leaves_nothing()
{
    fresh();
    product_session s(config(), make_wizard);
    QVERIFY(s.files(corpus("reportlab-userguide.pdf"), out("long.xls")));
    QVERIFY(s.range(""));
    QVERIFY(s.next());
    QCOMPARE(s.page(), 105);
    QTest::qWait(300);
    s.fake().answers = {true};
    QElapsedTimer clock;
    clock.start();
    QVERIFY(s.cancel());
    QTRY_VERIFY_WITH_TIMEOUT(s.closed(), kCloseLimit);
    QVERIFY(clock.elapsed() <= kCloseLimit);
    QCOMPARE(s.fake().texts(gui_box::question), std::vector<std::string>{"Are you sure you want to exit the wizard?"});
    s.end();
    QCOMPARE(entries(out("")), QStringList());
}

void vnlwizard_test::help_topics()
{
    fresh();
    product_session s(config(), make_wizard);
    QVERIFY(s.click(wizard_shell::kHelp) || !s.find(wizard_shell::kHelp)->isEnabled());
    QVERIFY(s.fake().help_pages.empty());
    QVERIFY(s.next());
    QVERIFY(s.click(wizard_shell::kHelp));
    QVERIFY(s.files(corpus("eu-001.pdf"), out("h.xls")));
    QVERIFY(s.click(wizard_shell::kHelp));
    QCOMPARE(s.fake().help_pages,
             (std::vector<std::string>{help_page("topic_1013.html"), help_page("topic_1016.html")}));
    QVERIFY(s.next());
    QCOMPARE(s.page(), 105);
    QVERIFY(s.click(wizard_shell::kHelp));
    QCOMPARE(s.fake().help_pages.back(), help_page("index.html"));
    QVERIFY(s.fake().texts(gui_box::error).empty());
}

// The destination proposed for a source: its name with ".xls" beside it.
void vnlwizard_test::proposal_beside_the_source()
{
    fresh();
    std::filesystem::copy_file(corpus("eu-001.pdf"), out("report.pdf"));
    product_session s(config(), make_wizard);
    QVERIFY(s.next());
    QVERIFY(s.type(kSource, out("report.pdf")));
    QTest::keyClick(s.find(kSource), Qt::Key_Tab);
    QCOMPARE(s.text(kDestination), out("report.xls"));
}

QTEST_MAIN(vnlwizard_test)
#include "test_vnlwizard.moc"
