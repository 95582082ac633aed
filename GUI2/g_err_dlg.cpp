/*
 * Builds the two modal error dialogs on one shared layout. build_body sets the title, then puts
 * the critical-error icon and a word-wrapped, mouse-selectable message above a button row that
 * starts empty, and returns that row. add_button appends a button to that row and names it "c"
 * followed by its numeric id. dlg_error_ex keeps its own copy of the message, so its slots can
 * mail it or copy it after construction. dlg_error_continue inserts a check box between the body
 * and the buttons and mirrors its state into the do-not-show flag. Each constructor must call
 * build_body before it adds any button, because the row and the dialog's top layout both come from
 * it.
 */
#include "g_err_dlg.h"

#include "g_svc.h"
#include "g_wiz_sh.h"

#include "tk_clipb.h"
#include "tk_mail.h"
#include "tk_trace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr int kIconSize = 32;          // pixels, the system's error icon
constexpr int kMessageWidth = 360;     // pixels, the message's minimum width

// The error icon, the message (1320) and an empty button row.
QHBoxLayout* build_body(QDialog& dialog, const std::string& caption, const std::string& message)
{
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.setModal(true);
    // The dialog owns this outer column, and dlg_error_continue later inserts its check box at
    // index 1, between the message row and the button row.
    auto* outer = new QVBoxLayout(&dialog);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(&dialog);
    icon->setObjectName("c32513");
    icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(kIconSize, kIconSize));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* text = new QLabel(QString::fromStdString(message), &dialog);
    text->setObjectName("c1320");
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMinimumWidth(kMessageWidth);
    top->addWidget(text, 1);
    outer->addLayout(top);
    auto* buttons = new QHBoxLayout;
    // The stretch goes in before any button, so the buttons added later sit at the right end of
    // the row.
    buttons->addStretch(1);
    outer->addLayout(buttons);
    return buttons;
}

QPushButton* add_button(QDialog& dialog, QHBoxLayout* row, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), &dialog);
    // The object name is "c" followed by the id, so id 2 gives "c2".
    button->setObjectName(QStringLiteral("c%1").arg(id));
    row->addWidget(button);
    return button;
}

} // namespace

dlg_error_ex::dlg_error_ex(QWidget* owner, const std::string& caption, const std::string& message)
    : QDialog(owner), message_(message)
{
    tk_trace(2, "dlg_error_ex::ctor");
    QHBoxLayout* row = build_body(*this, caption, message);
    // Buttons appear left to right in the order they are added: Send bug, OK, Copy to clipboard.
    QPushButton* send = add_button(*this, row, static_cast<int>(error_ex_button::send_bug), "Send bug");
    QPushButton* ok = add_button(*this, row, static_cast<int>(error_ex_button::ok), "OK");
    QPushButton* copy = add_button(*this, row, static_cast<int>(error_ex_button::copy), "Copy to clipboard");
    // Send bug gets both the default role and the initial focus, so Enter sends the bug report.
    send->setDefault(true);
    send->setFocus();
    connect(send, &QPushButton::clicked, this, [this] { on_send_bug(); });
    // Within this file, this call and on_send_bug are the only ways out of exec(), because
    // reject() is overridden to do nothing.
    connect(ok, &QPushButton::clicked, this, [this] { done(static_cast<int>(error_ex_button::ok)); });
    connect(copy, &QPushButton::clicked, this, [this] { on_copy(); });
    tk_trace(2, "dlg_error_ex::on_init");
}

void dlg_error_ex::on_send_bug()
{
    // The mail's title is empty while no wizard_shell is initialized, for example when the error
    // comes before the shell exists.
    tk_mail_bug_report(wizard_shell::is_initialized() ? wizard_shell::get().title() : std::string(), message_);
    done(static_cast<int>(error_ex_button::send_bug));
}

void dlg_error_ex::on_copy()
{
    tk_copy_to_clipboard(message_);
    // The message is also written to stderr with a newline and flushed at once. The dialog stays
    // open because done() is not called here.
    std::fputs(message_.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

dlg_error_continue::dlg_error_continue(QWidget* owner, const std::string& caption, const std::string& message)
    : QDialog(owner)
{
    tk_trace(2, "dlg_error_continue::ctor");
    QHBoxLayout* row = build_body(*this, caption, message);
    auto* box = new QCheckBox(QStringLiteral("&Do not show this dialog box again"), this);
    box->setObjectName("c1222");
    // layout() returns the QVBoxLayout that build_body made, so the cast holds; index 1 places the
    // box above the button row.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, box);
    QPushButton* go_on = add_button(*this, row, kContinue, "Continue");
    QPushButton* abort = add_button(*this, row, kAbort, "Abort");
    go_on->setDefault(true);
    go_on->setFocus();
    // Qt's check box toggles itself; the flag follows it.
    connect(box, &QCheckBox::toggled, this, [this](bool on) { do_not_show_ = on; });
    // exec() returns kContinue (2) for this button and for reject(), and kAbort (1) only for
    // Abort.
    connect(go_on, &QPushButton::clicked, this, [this] { done(kContinue); });
    connect(abort, &QPushButton::clicked, this, [this] { done(kAbort); });
    tk_trace(2, "dlg_error_continue::on_init");
}
