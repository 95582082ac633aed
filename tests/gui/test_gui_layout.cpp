// The six product wizards as a keyboard user and a user of a larger font
// meet them: where the focus is when a page is entered, and whether the
// settings pages show every control whole.
#include "gui_drive.h"

#include "amb_shel.h"
#include "dvk_shel.h"
#include "fnk_shel.h"
#include "qln_shel.h"
#include "slk_shel.h"
#include "vnl_shel.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

using namespace gui_test;

namespace {

// The page area of the wizards at the platform's font (pixels).
constexpr int kPageAreaWidth = 560;
constexpr int kPageAreaHeight = 314;
constexpr double kLargerFont = 1.2;

using product_factory = product_session::factory;

// The product's wizard, its help pages those the build wrote beside its
// program.
template <class Product>
product_factory product_with_help(const char* help_folder)
{
    return [help_folder] {
        auto product = std::make_unique<Product>();
        product->description.help_folder = help_folder;
        return std::unique_ptr<wizard_product>(std::move(product));
    };
}

const std::map<std::string, product_factory>& products()
{
    static const std::map<std::string, product_factory> all = {
        {"vnl", product_with_help<vornel_wizard>(VNL_HELP)},
        {"qln", product_with_help<quilan_wizard>(QLN_HELP)},
        {"amb", product_with_help<amb_wizard>(AMB_HELP)},
        {"dvk", product_with_help<dvk_wizard>(DVK_HELP)},
        {"slk", product_with_help<selkin::slk_wizard>(SLK_HELP)},
        {"fnk", product_with_help<fnk_wizard>(FNK_HELP)},
    };
    return all;
}

const std::map<std::string, QString>& product_names()
{
    static const std::map<std::string, QString> all = {
        {"vnl", "Vornel"}, {"qln", "Quilan"}, {"amb", "Ambrot"}, {"dvk", "Dorvik"}, {"slk", "Selkin"}, {"fnk", "Fenkor"},
    };
    return all;
}

// A key pressed as the user presses it: to the window, which hands it to
// the widget that has the focus.
void press(product_session& s, Qt::Key key)
{
    QTest::keyClick(s.shell().windowHandle(), key, Qt::NoModifier);
}

void type_into_window(product_session& s, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(s.shell().windowHandle(), c.toLatin1());
}

QString describe(const QWidget* widget)
{
    return widget == nullptr ? QStringLiteral("<none>")
                             : widget->objectName() + " (" + widget->metaObject()->className() + ")";
}

// Every shown descendant of `widget` lies inside its parent; the first one
// that does not, or the empty text.
QString first_outside(const QWidget& widget)
{
    const QRect inside(QPoint(0, 0), widget.size());
    for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || child->isWindow())
            continue;
        if (!inside.contains(child->geometry()))
            return describe(child) + QStringLiteral(" at %1,%2 %3x%4 in %5x%6")
                                         .arg(child->x())
                                         .arg(child->y())
                                         .arg(child->width())
                                         .arg(child->height())
                                         .arg(widget.width())
                                         .arg(widget.height());
        const QString below = first_outside(*child);
        if (!below.isEmpty())
            return below;
    }
    return {};
}

void settle_layout()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

} // namespace

class layout_test : public QObject {
    Q_OBJECT
private slots:
    void focus_on_page_entry_data();
    void focus_on_page_entry();
    void settings_page_shows_every_control_whole_data();
    void settings_page_shows_every_control_whole();
    void help_of_every_page_is_the_products_data();
    void help_of_every_page_is_the_products();
};

void layout_test::focus_on_page_entry_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("page");
    // The first input control; of several radio buttons the checked one.
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<int>("after_tab");  // where Tab goes from there; 0: not tried

    const int files = 104;
    for (const char* product : {"vnl", "qln", "amb", "dvk", "slk", "fnk"})
        QTest::addRow("%s files", product) << product << files << QList<int>{1003} << 1107;
    QTest::newRow("vnl settings") << "vnl" << 107 << QList<int>{1329} << 0;
    QTest::newRow("qln settings") << "qln" << 107 << QList<int>{1329} << 0;
    QTest::newRow("amb settings") << "amb" << 107 << QList<int>{1331} << 0;
    QTest::newRow("dvk settings") << "dvk" << 107 << QList<int>{dvk_wizard_ids::kExact, dvk_wizard_ids::kFlowing} << 0;
    QTest::newRow("slk settings") << "slk" << 107 << QList<int>{1331} << 0;
    QTest::newRow("vnl completion") << "vnl" << 106 << QList<int>{1225} << 0;
    QTest::newRow("fnk completion") << "fnk" << 126 << QList<int>{kFnkOpenOnExit} << 0;
    QTest::newRow("vnl welcome") << "vnl" << 103 << QList<int>{} << 0;
}

// After a page is entered the first input control has the focus: typing
// goes into the source field, Space toggles a check box, Tab goes on to
// the next control of the page. Enter still presses Next. A page without
// input leaves the focus on Next.
void layout_test::focus_on_page_entry()
{
    QFETCH(QString, product);
    QFETCH(int, page);
    QFETCH(QList<int>, first);
    QFETCH(int, after_tab);

    product_session s(products().at(product.toStdString()));
    if (page == 104) {
        QVERIFY(s.next());
    } else if (page != 103) {
        s.shell().show_page(page);
    }
    QCOMPARE(s.page(), page);
    settle_layout();
    QWidget* focus = QApplication::focusWidget();

    if (first.isEmpty()) {
        QCOMPARE(describe(focus), describe(s.find(wizard_shell::kNext)));
        return;
    }
    QWidget* expected = s.find(first.front());
    for (int id : first) {
        auto* radio = s.find_as<QRadioButton>(id);
        if (radio != nullptr && radio->isChecked())
            expected = radio;
    }
    QVERIFY(expected != nullptr);
    QCOMPARE(describe(focus), describe(expected));

    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        const QString before = edit->text();
        type_into_window(s, "typed");
        QCOMPARE(edit->text(), before + "typed");
    } else if (auto* box = qobject_cast<QCheckBox*>(focus)) {
        const bool before = box->isChecked();
        press(s, Qt::Key_Space);
        QCOMPARE(box->isChecked(), !before);
    }
    if (page == 104) {
        // Enter is Next: the page checks the names and refuses with a box.
        press(s, Qt::Key_Return);
        QCOMPARE(s.fake().boxes.size(), std::size_t{1});
        QCOMPARE(s.page(), 104);
    }
    if (after_tab != 0) {
        press(s, Qt::Key_Tab);
        QCOMPARE(describe(QApplication::focusWidget()), describe(s.find(after_tab)));
    }
}

void layout_test::settings_page_shows_every_control_whole_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("scale");
    for (const char* product : {"vnl", "qln", "amb", "dvk", "slk"}) {
        QTest::addRow("%s", product) << product << 1.0;
        QTest::addRow("%s larger font", product) << product << kLargerFont;
    }
}

// The settings page of every product, at the platform's font and at a
// larger one: every control lies inside the one that holds it, up to the
// page area, and the page range's hint shows both its lines. At the
// platform's font the page area keeps its size.
void layout_test::settings_page_shows_every_control_whole()
{
    QFETCH(QString, product);
    QFETCH(double, scale);
    const scoped_font_scale font(scale);
    product_session s(products().at(product.toStdString()));
    s.shell().show_page(107);
    QCOMPARE(s.page(), 107);
    settle_layout();
    s.snap("settings");

    QWidget* area = s.shell().findChild<QWidget*>("page_area");
    QVERIFY(area != nullptr);
    if (scale == 1.0)
        QCOMPARE(area->size(), QSize(kPageAreaWidth, kPageAreaHeight));
    const QString outside = first_outside(s.shell());
    QVERIFY2(outside.isEmpty(), qPrintable(outside));

    auto* hint = s.shell().current_page()->findChild<QLabel*>("range_hint");
    QVERIFY(hint != nullptr);
    QVERIFY(hint->isVisible());
    // Both lines, the first broken where the width is short.
    const int lines = static_cast<int>(hint->text().count('\n')) + 1;
    const int text_height = std::max(hint->fontMetrics().lineSpacing() * lines,
                                     hint->heightForWidth(hint->contentsRect().width()));
    QVERIFY2(hint->contentsRect().height() >= text_height,
             qPrintable(QStringLiteral("hint %1 px high, its text %2 px").arg(hint->contentsRect().height()).arg(text_height)));
    const QFontMetrics metrics = hint->fontMetrics();
    for (const QString& word : hint->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        QVERIFY2(metrics.horizontalAdvance(word) <= hint->contentsRect().width(), qPrintable(word));
}

void layout_test::help_of_every_page_is_the_products_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("topics");  // opened by Help on welcome, files[, settings]
    const QStringList with_welcome{"topic_1012.html", "topic_1013.html", "topic_1016.html"};
    const QStringList without_welcome{"topic_1013.html", "topic_1016.html"};
    QTest::newRow("vnl") << "vnl" << without_welcome;
    QTest::newRow("qln") << "qln" << without_welcome;
    QTest::newRow("amb") << "amb" << with_welcome;
    QTest::newRow("dvk") << "dvk" << with_welcome;
    QTest::newRow("slk") << "slk" << with_welcome;
    QTest::newRow("fnk") << "fnk" << QStringList{"topic_1012.html", "topic_1013.html"};
}

// Help on the welcome, files and settings pages opens the product's own
// pages: each names the product, and the text wizard's speaks of its two
// steps.
void layout_test::help_of_every_page_is_the_products()
{
    QFETCH(QString, product);
    QFETCH(QStringList, topics);
    product_session s(products().at(product.toStdString()));
    QVERIFY(s.click(wizard_shell::kHelp));
    QVERIFY(s.next());
    QVERIFY(s.click(wizard_shell::kHelp));
    if (s.product().description.has_settings) {
        s.shell().show_page(107);
        QVERIFY(s.click(wizard_shell::kHelp));
    }
    QVERIFY(s.fake().boxes.empty());
    QStringList opened;
    for (const std::string& page : s.fake().help_pages) {
        const QFileInfo file(QString::fromStdString(page));
        opened << file.fileName();
        const QString text = QString::fromStdString(read_bytes(page));
        const QString name = product_names().at(product.toStdString());
        QVERIFY2(text.contains("<title>") && text.contains(name + " Conversion Wizard Help"), page.c_str());
        // The page set: without a settings page two steps and four pages.
        const bool two_steps = !s.product().description.has_settings;
        const QStringList others = two_steps ? QStringList{"of 3", "five pages"} : QStringList{"of 2", "four pages"};
        for (const QString& other : others)
            QVERIFY2(!text.contains(other), qPrintable(QString::fromStdString(page) + ": " + other));
    }
    QCOMPARE(opened, topics);
}

QTEST_MAIN(layout_test)
#include "test_gui_layout.moc"
