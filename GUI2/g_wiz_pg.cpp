#include "g_wiz_pg.h"

#include "g_wiz_sh.h"

#include "tk_excep.h"
#include "tk_trace.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Internal-error position of a check box the page cannot read.
constexpr int kCheckBoxLine = 122;

constexpr int kTitlePoints = 10;  // points, the title font of the first and last page

// The text column's margins (pixels): left and right, top, bottom.
constexpr int kColumnSide = 20;
constexpr int kColumnTop = 16;
constexpr int kColumnBottom = 12;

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
        shell().set_buttons(wizard_shell::kButtonNext);
        break;
    case place::middle:
        shell().set_buttons(wizard_shell::kButtonBack | wizard_shell::kButtonNext);
        break;
    case place::last:
        shell().set_buttons(wizard_shell::kButtonFinish);
        break;
    }
    shell().init_window();
    return page_init();
}

bool wizard_page::on_cancel()
{
    tk_trace(2, "wizard_page::on_cancel");
    return wizard_shell::question("Are you sure you want to exit the wizard?");
}

void wizard_page::enable_ctrl(int id, bool enable)
{
    tk_trace(1, "wizard_page::enable_ctrl(%d=%d)", id, enable ? 1 : 0);
    QWidget* widget = control(id);
    TK_CHECK(widget != nullptr);
    widget->setEnabled(enable);
    if (enable)
        widget->setFocus();
}

bool wizard_page::invert_chbox(int id)
{
    tk_trace(1, "wizard_page::invert_chbox(%d)", id);
    auto* box = control<QCheckBox>(id);
    if (box == nullptr)
        throw tk_mail_assertion(TK_SOURCE_NAME, kCheckBoxLine);
    return box->isChecked();
}

void wizard_page::set_title_font(int id)
{
    QWidget* widget = control(id);
    TK_CHECK(widget != nullptr);
    QFont font(QStringLiteral("Verdana"), kTitlePoints, QFont::Bold);
    widget->setFont(font);
}

QLabel* wizard_page::text_label(const std::string& text)
{
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* wizard_page::buddy_label(const std::string& text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setBuddy(buddy);
    return label;
}

QVBoxLayout* wizard_page::text_column()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kColumnSide, kColumnTop, kColumnSide, kColumnBottom);
    return column;
}

void wizard_page::white_ground()
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}
