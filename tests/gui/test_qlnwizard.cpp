// qlnwizard through its window: the whole path on corpus documents with
// element names of the user's, the XML document equal to QLNAGENT's for
// the same settings; bad files, ranges and element names keeping their
// page (a refused name takes none of the six); the settings and names
// kept between two starts; Cancel during a long run; a run that fails
// after the last page; Finish with and without "Open on exit"; the help
// topics. The cases it shares with the spreadsheet wizard are in
// file_wizard_cases.
#include "file_wizard_cases.h"
#include "qln_shel.h"

#include "xml_tags.h"

#include <QTest>

using namespace gui_test;

namespace {

const file_wizard::product kQuilan{"Quilan 2.1 ", "xml", "Quilan.reg", QLNAGENT_PATH,
                                   [] { return std::make_unique<quilan_wizard>(); }};

// The six edits' ids in the order cell, column, line, page, par, row, and
// the agent's options for them.
constexpr int kCell = 1004;
constexpr int kPage = 1007;
constexpr int kRow = 1009;
const char* const kTagOptions[] = {"--tag_cell=", "--tag_column=", "--tag_line=",
                                   "--tag_page=", "--tag_par=",    "--tag_row="};

quilan_wizard& product_of(product_session& s)
{
    return static_cast<quilan_wizard&>(s.product());
}

} // namespace

class qlnwizard_test : public QObject {
    Q_OBJECT
private slots:
    void whole_path_equals_the_agent_data();
    void whole_path_equals_the_agent();
    void bad_files_keep_the_files_page_data() { file_wizard::bad_files_keep_the_files_page_data(kQuilan); }
    void bad_files_keep_the_files_page() { file_wizard::bad_files_keep_the_files_page(kQuilan); }
    void bad_range_keeps_the_settings_page() { file_wizard::bad_range_keeps_the_settings_page(kQuilan); }
    void bad_names_keep_the_settings_page_data();
    void bad_names_keep_the_settings_page();
    void long_name_is_taken_whole();
    void overwrite_no_keeps_the_old_document() { file_wizard::overwrite_no_keeps_the_old_document(kQuilan); }
    void failure_after_the_last_page_keeps_the_old_document()
    {
        file_wizard::failure_after_the_last_page_keeps_the_old_document(kQuilan);
    }
    void settings_round_trip();
    void damaged_store_gives_the_defaults();
    void cancel_mid_run_leaves_nothing() { file_wizard::cancel_mid_run_leaves_nothing(kQuilan); }
    void help_topics() { file_wizard::help_topics(kQuilan); }
    // The destination proposed for a source: its name with ".xml" beside it.
    void proposal_beside_the_source() { file_wizard::proposal_beside_the_source(kQuilan); }
};

void qlnwizard_test::whole_path_equals_the_agent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("names");  // empty: the defaults
    QTest::addColumn<bool>("open");
    QTest::newRow("eu-001") << "eu-001.pdf" << "" << "" << QStringList() << true;
    QTest::newRow("us-017 own names")
        << "us-017.pdf" << "" << "2,1-2" << QStringList{"C", "col_1", "Ln", "sheet", "p", ""} << false;
    QTest::newRow("health_protected") << "health_protected.pdf" << "ownerpass" << "2,1-2"
                                      << QStringList{"", "", "", "pg", "", "r"} << true;
    QTest::newRow("password-example") << "password-example.pdf" << "test" << ""
                                      << QStringList{"td", "_c", "l9", "page", "", "tr"} << false;
}

// Every page, then Finish; the document is QLNAGENT's byte for byte.
void qlnwizard_test::whole_path_equals_the_agent()
{
    QFETCH(QStringList, names);
    std::vector<std::string> options;
    for (int i = 0; i < names.size(); ++i)
        options.push_back(kTagOptions[i] + names[i].toStdString());
    file_wizard::whole_path_equals_the_agent(
        kQuilan,
        [&](product_session& s) {
            for (int i = 0; i < names.size(); ++i) {
                if (!s.type(kCell + i, names[i].toStdString()))
                    return false;
            }
            return true;
        },
        options);
}

void qlnwizard_test::bad_names_keep_the_settings_page_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("forward");
    for (const char* name : {"a b", "1x", "p-q", "x.y"}) {
        QTest::newRow((std::string(name) + " next").c_str()) << QString::fromUtf8(name) << true;
        QTest::newRow((std::string(name) + " back").c_str()) << QString::fromUtf8(name) << false;
    }
}

// A refused page name keeps the page and takes none of the names typed
// before it; corrected, the page passes and the document uses them.
void qlnwizard_test::bad_names_keep_the_settings_page()
{
    QFETCH(QString, name);
    QFETCH(bool, forward);
    product_session s(kQuilan.make);
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out("n.xml")));
    QVERIFY(s.type(kCell, "td"));
    QVERIFY(s.type(kPage, name.toStdString()));
    QVERIFY(forward ? s.next() : s.back());
    QCOMPARE(s.page(), 107);
    QCOMPARE(s.fake().texts(gui_box::error), std::vector<std::string>{kInvalidXmlTag});
    QCOMPARE(s.fake().boxes[0].caption, std::string(kQuilan.title) + " Error");
    const xml_tags& tags = product_of(s).convertor.tags();
    QCOMPARE(tags.name(xml_tag::cell), std::string("cell"));
    QCOMPARE(tags.name(xml_tag::page), std::string("page"));
    QVERIFY(s.type(kPage, "sheet"));
    QVERIFY(s.back());
    QCOMPARE(s.page(), 104);
    QCOMPARE(tags.name(xml_tag::cell), std::string("td"));
    QCOMPARE(tags.name(xml_tag::page), std::string("sheet"));
}

// A name longer than 255 characters is taken whole.
void qlnwizard_test::long_name_is_taken_whole()
{
    product_session s(kQuilan.make);
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out("n.xml")));
    const std::string name(300, 'n');
    QVERIFY(s.type(kRow, name));
    QVERIFY(s.back());
    QCOMPARE(product_of(s).convertor.tags().name(xml_tag::row), name);
}

// A second start shows what the first one chose, but no password.
void qlnwizard_test::settings_round_trip()
{
    file_wizard::settings_round_trip(
        kQuilan, [](product_session& s) { return s.type(kCell, "td") && s.type(kRow, ""); },
        [](product_session&) {},
        [](product_session& s) {
            QCOMPARE(s.text(kCell), std::string("td"));
            QCOMPARE(s.text(kPage), std::string("page"));
            QCOMPARE(s.text(kRow), std::string());
        });
}

void qlnwizard_test::damaged_store_gives_the_defaults()
{
    file_wizard::damaged_store_gives_the_defaults(kQuilan, [](product_session& s) {
        for (int i = 0; i < 6; ++i)
            QCOMPARE(s.text(kCell + i), std::string(xml_tags::default_name(static_cast<xml_tag>(i))));
    });
}

QTEST_MAIN(qlnwizard_test)
#include "test_qlnwizard.moc"
