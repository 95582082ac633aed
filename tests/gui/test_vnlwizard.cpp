// vnlwizard through its window: the whole path on corpus documents with
// the workbook equal to VNLAGENT's for the same settings, the files and
// settings pages refusing bad input, the settings kept between two
// starts, Cancel during a long run, a run that fails after the last page,
// Finish with and without "Open on exit", and the help topics. The cases
// it shares with the XML wizard are in file_wizard_cases.
#include "file_wizard_cases.h"
#include "vnl_shel.h"

#include <QCheckBox>
#include <QTest>

using namespace gui_test;

namespace {

const file_wizard::product kVornel{"Vornel 2.1 ", "xls", "Vornel.reg", VNLAGENT_PATH,
                                   [] { return std::make_unique<vornel_wizard>(); }};

vornel_wizard& product_of(product_session& s)
{
    return static_cast<vornel_wizard&>(s.product());
}

} // namespace

class vnlwizard_test : public QObject {
    Q_OBJECT
private slots:
    void whole_path_equals_the_agent_data();
    void whole_path_equals_the_agent();
    void bad_files_keep_the_files_page_data() { file_wizard::bad_files_keep_the_files_page_data(kVornel); }
    void bad_files_keep_the_files_page() { file_wizard::bad_files_keep_the_files_page(kVornel); }
    void bad_range_keeps_the_settings_page() { file_wizard::bad_range_keeps_the_settings_page(kVornel); }
    void overwrite_no_keeps_the_old_workbook() { file_wizard::overwrite_no_keeps_the_old_document(kVornel); }
    void failure_after_the_last_page_keeps_the_old_workbook()
    {
        file_wizard::failure_after_the_last_page_keeps_the_old_document(kVornel);
    }
    void settings_round_trip();
    void damaged_store_gives_the_defaults();
    void cancel_mid_run_leaves_nothing() { file_wizard::cancel_mid_run_leaves_nothing(kVornel); }
    void help_topics() { file_wizard::help_topics(kVornel); }
    // The destination proposed for a source: its name with ".xls" beside it.
    void proposal_beside_the_source() { file_wizard::proposal_beside_the_source(kVornel); }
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
    QFETCH(bool, graph);
    file_wizard::whole_path_equals_the_agent(
        kVornel, [&](product_session& s) { return s.check(vornel_wizard::kGraphTables, graph); },
        graph ? std::vector<std::string>{} : std::vector<std::string>{"--no_graph"});
}

// A second start shows what the first one chose, but no password.
void vnlwizard_test::settings_round_trip()
{
    file_wizard::settings_round_trip(
        kVornel, [](product_session& s) { return s.check(vornel_wizard::kGraphTables, false); },
        [](product_session& s) { QVERIFY(!product_of(s).convertor.graph_tables()); },
        [](product_session& s) { QVERIFY(!s.find_as<QCheckBox>(vornel_wizard::kGraphTables)->isChecked()); });
}

void vnlwizard_test::damaged_store_gives_the_defaults()
{
    file_wizard::damaged_store_gives_the_defaults(
        kVornel, [](product_session& s) { QVERIFY(s.find_as<QCheckBox>(vornel_wizard::kGraphTables)->isChecked()); });
}

QTEST_MAIN(vnlwizard_test)
#include "test_vnlwizard.moc"
