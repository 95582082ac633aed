/*
 * Base of the wizard pages. Each page has a numeric id, its object name "page<id>" and a place
 * (first, middle or last) that decides which buttons on_set_active enables before the page's own
 * page_init runs. Controls are found by object names of the form "c<id>"; for example,
 * control_name(7) gives "c7". The helpers build the common parts: a text column with fixed
 * margins, labels, a white ground and a bold title font. first_input picks the control that should
 * take the focus by walking the tab order.
 */
#include "g_wiz_pg.h"

#include "g_wiz_sh.h"

#include "tk_excep.h"
#include "tk_trace.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Internal-error position of a check box the page cannot read.
constexpr int kCheckBoxLine = 122;

constexpr int kTitlePoints = 10;  // points, the title font of the first and last page

// The text column's margins (pixels): left and right, top, bottom.
constexpr int kColumnSide = 20;
constexpr int kColumnTop = 16;
constexpr int kColumnBottom = 12;

// A control the user types into or sets (push buttons and read-only
// views are not).
bool takes_input(const QWidget* widget)
{
    // A read-only line edit does not count as input; an editable one does.
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return !edit->isReadOnly();
    return qobject_cast<const QCheckBox*>(widget) != nullptr || qobject_cast<const QRadioButton*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// Of a group of radio buttons the checked one takes the focus, as Tab
// into the group gives it.
QWidget* checked_in_group(QWidget* widget)
{
    auto* radio = qobject_cast<QRadioButton*>(widget);
    // The widget itself is kept when it is not a radio button, is already checked, is not
    // auto-exclusive or has no parent to search.
    if (radio == nullptr || radio->isChecked() || !radio->autoExclusive() || radio->parentWidget() == nullptr)
        return widget;
    // The group is taken as the auto-exclusive radio buttons that are direct children of the same
    // parent.
    const auto siblings = radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (QRadioButton* sibling : siblings) {
        if (sibling->isChecked() && sibling->autoExclusive() && sibling->isEnabled())
            return sibling;
    }
    // With no enabled checked sibling, the first radio button in the tab order takes the focus.
    return widget;
}

} // namespace

wizard_page::wizard_page(int id, place where, std::string header_title, std::string header_subtitle,
                         bool has_help)
    : id_(id), where_(where), header_title_(std::move(header_title)),
      header_subtitle_(std::move(header_subtitle)), has_help_(has_help)
{
    setObjectName(QStringLiteral("page%1").arg(id));
}

wizard_page::~wizard_page()
{
    tk_trace(2, "wizard_page::dtor");
}

void wizard_page::set_header_subtitle(std::string subtitle)
{
    header_subtitle_ = std::move(subtitle);
    // The header is redrawn only while this page is shown; otherwise the new subtitle appears on
    // the next show_header.
    if (shell().current_page() == this)
        shell().show_header(*this);
}

QString wizard_page::control_name(int id)
{
    return QStringLiteral("c%1").arg(id);
}

wizard_shell& wizard_page::shell() const
{
    return wizard_shell::get();
}

bool wizard_page::on_set_active()
{
    tk_trace(2, "wizard_page::OnSetActive");
    switch (where_) {
    case place::first:
        // first gets Next only, middle gets Back and Next, and last gets Finish only.
        shell().set_buttons(wizard_shell::kButtonNext);
        break;
    case place::middle:
        shell().set_buttons(wizard_shell::kButtonBack | wizard_shell::kButtonNext);
        break;
    case place::last:
        shell().set_buttons(wizard_shell::kButtonFinish);
        break;
    }
    // The buttons and window are set up before page_init, so the page's own setup can override
    // them; its result becomes the activation result.
    shell().init_window();
    return page_init();
}

bool wizard_page::on_cancel()
{
    tk_trace(2, "wizard_page::on_cancel");
    // Returns the Yes/No answer of the question box.
    return wizard_shell::question("Are you sure you want to exit the wizard?");
}

QWidget* wizard_page::first_input() const
{
    // The focus chain is the tab order; it runs through the whole window.
    for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this;
         widget = widget->nextInFocusChain()) {
        // Widgets of the window outside this page, such as the shell's buttons, are skipped.
        if (!isAncestorOf(widget))
            continue;
        // A candidate must be reachable by Tab, enabled and visible within the page, and take
        // input. A radio button is replaced by the checked one of its group.
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() && widget->isVisibleTo(this) &&
            takes_input(widget))
            return checked_in_group(widget);
    }
    // nullptr when the page has no such control.
    return nullptr;
}

void wizard_page::enable_ctrl(int id, bool enable)
{
    tk_trace(1, "wizard_page::enable_ctrl(%d=%d)", id, enable ? 1 : 0);
    QWidget* widget = control(id);
    // A missing control fails the toolkit's check instead of dereferencing null.
    TK_CHECK(widget != nullptr);
    widget->setEnabled(enable);
    // An enabled control also takes the focus; disabling a control leaves the focus alone.
    if (enable)
        widget->setFocus();
}

bool wizard_page::invert_chbox(int id)
{
    tk_trace(1, "wizard_page::invert_chbox(%d)", id);
    auto* box = control<QCheckBox>(id);
    // An id that names no check box raises the mail assertion with this file's source name and
    // kCheckBoxLine.
    if (box == nullptr)
        throw tk_mail_assertion(TK_SOURCE_NAME, kCheckBoxLine);
    return box->isChecked();
}

void wizard_page::set_title_font(int id)
{
    QWidget* widget = control(id);
    TK_CHECK(widget != nullptr);
    // Verdana, 10 points, bold, applied to any kind of control found under the id.
    QFont font(QStringLiteral("Verdana"), kTitlePoints, QFont::Bold);
    widget->setFont(font);
}

QLabel* wizard_page::text_label(const std::string& text)
{
    auto* label = new QLabel(QString::fromStdString(text), this);
    // Plain text keeps the product's texts from being read as rich text; word wrap lets long lines
    // fit the column.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* wizard_page::buddy_label(const std::string& text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromStdString(text), this);
    // The buddy gets the focus when the label's mnemonic (the "&" letter) is pressed.
    label->setBuddy(buddy);
    return label;
}

QVBoxLayout* wizard_page::text_column()
{
    // Constructed with the page as parent, the column becomes the page's layout, so it can be
    // called once per page. The margins are 20 pixels left and right, 16 at the top and 12 at the
    // bottom.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kColumnSide, kColumnTop, kColumnSide, kColumnBottom);
    return column;
}

void wizard_page::white_ground()
{
    // Without auto-fill the widget does not paint its Window colour, so the white palette would
    // not show.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}
