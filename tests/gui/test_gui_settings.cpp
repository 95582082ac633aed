// The settings page, acting through the window: bad page ranges keep the
// page for Next and Back; "All" disables the edit and stores no range; the
// product's check box is toggled once per click.
#include "gui_drive.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace gui_test;

// Each slot builds its own session, so no state passes between tests; each _data slot supplies the
// rows for the slot of the same name without that suffix.
class settings_page_test : public QObject {
    Q_OBJECT
private slots:
    void bad_ranges_keep_the_page_data();
    void bad_ranges_keep_the_page();
    void good_range_is_stored_and_shown_again();
    void all_disables_the_edit_and_stores_no_range();
    void check_box_toggles_once_per_click();
    void help_opens_topic_1016();
};

void settings_page_test::bad_ranges_keep_the_page_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<bool>("forward");
    // Every bad range gives two rows, one left by Next and one by Back, so the seven ranges make
    // fourteen rows.
    for (const char* range : {"3-1", "a", "1,,2", "0", "2-2", "1-2-3", ",1"}) {
        QTest::newRow((std::string(range) + " next").c_str()) << QString(range) << true;
        QTest::newRow((std::string(range) + " back").c_str()) << QString(range) << false;
    }
}

void settings_page_test::bad_ranges_keep_the_page()
{
    QFETCH(QString, range);
    QFETCH(bool, forward);
    session s;
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out("out.txt")));
    // files() leaves the wizard on the settings page, 107; the range edit only takes typing after
    // the listed-pages button is clicked.
    QCOMPARE(s.page(), 107);
    QVERIFY(s.click(kListed));
    QVERIFY(s.type(kRange, range.toStdString()));
    // Back checks the range just as Next does, so either direction must be refused.
    QVERIFY(forward ? s.next() : s.back());
    QCOMPARE(s.page(), 107);
    QCOMPARE(s.fake().texts(gui_box::error), std::vector<std::string>{"Invalid page range"});
    // Exactly one box, so no second message follows the range error.
    QCOMPARE(s.fake().boxes.size(), std::size_t{1});
    QCOMPARE(s.fake().boxes[0].caption, std::string(kTitle) + " Error");
}

void settings_page_test::good_range_is_stored_and_shown_again()
{
    session s;
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out("out.txt")));
    QVERIFY(s.click(kListed));
    // Spaces around the parts are accepted, and expansion keeps order and duplicates: "2" then
    // "1-2" gives {2, 1, 2}.
    QVERIFY(s.type(kRange, " 2 ,1-2"));
    QVERIFY(s.back());
    QCOMPARE(s.page(), 104);
    QCOMPARE(s.convertor().pages().expanded(), (std::vector<int>{2, 1, 2}));
    QVERIFY(s.next());
    QCOMPARE(s.page(), 107);
    QVERIFY(s.find_as<QRadioButton>(kListed)->isChecked());
    QVERIFY(s.find(kRange)->isEnabled());
    // The edit shows the text exactly as typed, spaces included, not a normalised form.
    QCOMPARE(s.find_as<QLineEdit>(kRange)->text(), QString(" 2 ,1-2"));
    QVERIFY(s.fake().boxes.empty());
}

void settings_page_test::all_disables_the_edit_and_stores_no_range()
{
    session s;
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out("out.txt")));
    QVERIFY(s.find_as<QRadioButton>(kAll)->isChecked());
    QVERIFY(!s.find(kRange)->isEnabled());
    QVERIFY(s.click(kListed));
    QVERIFY(s.type(kRange, "a"));
    // Choosing All disables the edit but leaves its invalid text; Back is then not refused,
    // because the text is not checked while All is chosen.
    QVERIFY(s.click(kAll));
    QVERIFY(!s.find(kRange)->isEnabled());
    QCOMPARE(s.find_as<QLineEdit>(kRange)->text(), QString("a"));
    QVERIFY(s.back());
    QCOMPARE(s.page(), 104);
    QVERIFY(s.convertor().pages().text().empty());
    QVERIFY(s.convertor().pages().empty());
    QVERIFY(s.fake().boxes.empty());
}

void settings_page_test::check_box_toggles_once_per_click()
{
    session s;
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out("out.txt")));
    // The box starts checked; it is looked up again after Next to prove the page shows the stored
    // state.
    auto* graph = s.find_as<QCheckBox>(kGraph);
    QVERIFY(graph->isChecked());
    QVERIFY(s.click(kGraph));
    QVERIFY(!graph->isChecked());
    QVERIFY(s.back());
    // Back writes the box's state into the convertor's graph flag.
    QVERIFY(!s.convertor().graph);
    QVERIFY(s.next());
    QVERIFY(!s.find_as<QCheckBox>(kGraph)->isChecked());
    QVERIFY(s.click(kGraph));
    QVERIFY(s.find_as<QCheckBox>(kGraph)->isChecked());
    QVERIFY(s.back());
    QVERIFY(s.convertor().graph);
}

void settings_page_test::help_opens_topic_1016()
{
    session s;
    QVERIFY(s.files(corpus("eu-001.pdf"), s.out("out.txt")));
    // With no help folder, Help shows this error box instead of opening a page.
    QVERIFY(s.click(wizard_shell::kHelp));
    QCOMPARE(s.fake().texts(gui_box::error),
             std::vector<std::string>{"Help file does not exist. Reinstall the program."});
    std::filesystem::create_directories(s.help_folder());
    std::ofstream(s.help_folder() + "/topic_1016.html") << "<p>settings</p>";
    // Once topic_1016.html exists, F1 on the window opens it, and the fake records its path.
    QTest::keyClick(&s.shell(), Qt::Key_F1);
    QCOMPARE(s.fake().help_pages, std::vector<std::string>{s.help_folder() + "/topic_1016.html"});
}

QTEST_MAIN(settings_page_test)
#include "test_gui_settings.moc"
