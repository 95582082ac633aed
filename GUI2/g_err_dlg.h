// The two error dialogs of the wizards' error handler.
//
// dlg_error_ex (dialog 114) shows an internal error before the program
// ends: "Send bug" (the default button) hands the message to the user's
// mail program as a bug report and ends the dialog; "Copy to clipboard"
// puts the message on the clipboard and on the error stream (the clipboard
// of a process that ends is emptied with it on many desktops) and leaves
// the dialog open; "OK" ends it. Escape and the close box do nothing.
//
// dlg_error_continue (dialog 115) shows a warning: "Continue" (the
// default; also Escape and the close box) or "Abort", with the check box
// "Do not show this dialog box again".
//
// Both are run by the real services (g_svc.h); the error handler's
// reporter decides what their results mean.
#pragma once

#include <QDialog>

#include <string>

class dlg_error_ex : public QDialog {
    Q_OBJECT
public:
    dlg_error_ex(QWidget* owner, const std::string& caption, const std::string& message);

    // The mail's title: the shell's when it is initialized, else empty.
    void on_send_bug();
    void on_copy();

    // Escape and the close box end nothing.
    void reject() override {}

private:
    std::string message_;
};

class dlg_error_continue : public QDialog {
    Q_OBJECT
public:
    // Results of exec().
    static constexpr int kAbort = 1;
    static constexpr int kContinue = 2;

    dlg_error_continue(QWidget* owner, const std::string& caption, const std::string& message);

    bool do_not_show() const { return do_not_show_; }

    // Escape and the close box continue.
    void reject() override { done(kContinue); }

private:
    bool do_not_show_ = false;
};
