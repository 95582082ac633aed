/*
 * Implements the desktop services over Qt. It covers message boxes, the two error dialogs, file
 * and folder choosers, opening files, help pages and links, and the clipboard. While the object
 * lives, the constructor points the toolkit's mail-opener and clipboard-writer hooks at its own
 * open_url and set_clipboard, and the destructor clears them. Every dialog is run modally with
 * exec() and reduced to a plain value: a bool, an enum, a pair of flags or an optional path.
 */
#include "g_svc.h"

#include "g_err_dlg.h"

#include "tk_clipb.h"
#include "tk_mail.h"
#include "tk_trace.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace {

QString qt_text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The chooser shared by open and save: Qt's own dialog, which keeps the
// process's current folder, and never asks about overwriting.
std::optional<std::string> run_file_dialog(QWidget* owner, const file_request& request, bool save)
{
    // Title, starting folder and filter come straight from the request. An empty folder is passed
    // as an empty QString.
    QFileDialog dialog(owner, qt_text(request.title), qt_text(request.folder), qt_text(request.filter));
    // The object names let tests find the chooser.
    dialog.setObjectName(save ? "save_file_dialog" : "open_file_dialog");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets Save name a file that does not exist yet, while Open accepts only existing
    // files.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // An empty file_name leaves the chooser's own proposal in place.
    if (!request.file_name.empty())
        dialog.selectFile(qt_text(request.file_name));
    // Cancel, or an accept with no selection, gives nullopt; otherwise the first selected path is
    // returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

gui_services::gui_services()
{
    // The hooks capture this, so they are only valid while this object lives; the destructor
    // resets both to nullptr.
    tk_mail_opener() = [this](const std::string& url) { open_url(url); };
    tk_clipboard_writer() = [this](const std::string& text) { set_clipboard(text); };
}

gui_services::~gui_services()
{
    tk_mail_opener() = nullptr;
    tk_clipboard_writer() = nullptr;
}

QMessageBox* make_message_box(QWidget* owner, gui_box kind, const std::string& caption, const std::string& text)
{
    // The box is created without an owning smart pointer; the caller deletes it, as show_box does
    // through unique_ptr.
    auto* box = new QMessageBox(owner);
    box->setWindowTitle(qt_text(caption));
    box->setText(qt_text(text));
    // Plain text keeps messages that contain markup-like characters from being read as rich text.
    box->setTextFormat(Qt::PlainText);
    switch (kind) {
    case gui_box::error:
        box->setObjectName("box_error");
        box->setIcon(QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case gui_box::message:
        box->setObjectName("box_message");
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case gui_box::question:
        box->setObjectName("box_question");
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // No is the default, so pressing Enter on a question answers No.
        box->setDefaultButton(QMessageBox::No);
        break;
    }
    return box;
}

bool qt_gui_services::show_box(QWidget* owner, gui_box kind, const std::string& caption, const std::string& text)
{
    std::unique_ptr<QMessageBox> box(make_message_box(owner, kind, caption, text));
    const int answer = box->exec();
    // Only a question can yield false, and only when its answer is not Yes.
    return kind != gui_box::question || answer == QMessageBox::Yes;
}

error_ex_button qt_gui_services::run_error_ex(QWidget* owner, const std::string& caption, const std::string& text)
{
    dlg_error_ex dialog(owner, caption, text);
    // The dialog's exec() result is cast directly, so the dialog must end with one of the enum's
    // values: 1, 1108 or 1112.
    return static_cast<error_ex_button>(dialog.exec());
}

continue_answer qt_gui_services::run_error_continue(QWidget* owner, const std::string& caption,
                                                    const std::string& text)
{
    dlg_error_continue dialog(owner, caption, text);
    const int result = dialog.exec();
    // Any result other than kAbort counts as Continue; the check box state is read after the
    // dialog closed.
    return {result == dlg_error_continue::kAbort, dialog.do_not_show()};
}

std::optional<std::string> qt_gui_services::choose_open_file(QWidget* owner, const file_request& request)
{
    return run_file_dialog(owner, request, false);
}

std::optional<std::string> qt_gui_services::choose_save_file(QWidget* owner, const file_request& request)
{
    return run_file_dialog(owner, request, true);
}

std::optional<std::string> qt_gui_services::choose_folder(QWidget* owner, const std::string& title,
                                                          const std::string& folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(owner, qt_text(title), qt_text(folder));
    // The folder chooser returns an empty string on Cancel, which becomes nullopt.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

void qt_gui_services::open_with(const std::string& path)
{
    // A failure to open is only traced at level 1 and is not reported to the user.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(qt_text(path))))
        tk_trace(1, "Nothing opened %s", path.c_str());
}

void qt_gui_services::open_help(const std::string& page)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(qt_text(page))))
        tk_trace(1, "Nothing opened %s", page.c_str());
}

void qt_gui_services::open_url(const std::string& url)
{
    // StrictMode makes a malformed link invalid, so openUrl returns false; the outcome is traced
    // at level 2, never shown.
    const bool opened = QDesktopServices::openUrl(QUrl(qt_text(url), QUrl::StrictMode));
    tk_trace(2, "Mail link opened: %d", opened ? 1 : 0);
}

void qt_gui_services::set_clipboard(const std::string& text)
{
    QGuiApplication::clipboard()->setText(qt_text(text));
}
