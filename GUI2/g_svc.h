// gui_services: everything the wizards ask of the desktop, behind one
// interface: message boxes, the two error dialogs, the file and folder
// choosers, opening a result with its program, help pages, mail links and
// the clipboard.
//
// The wizards never show a box or a dialog themselves; they call the one
// services object of the process (a singleton, constructed by the entry
// point before the shell). qt_gui_services is the real one; tests use the
// scripted fake (tests/gui/support/g_svcfk.h), which records every call and answers from a
// queue. All calls are made on the GUI thread (the shell's port brings the
// worker's calls there).
//
// While it lives, the services object is also where the toolkit's
// bug-report mail and clipboard copy go (tk_mail_opener,
// tk_clipboard_writer).
#pragma once

#include "tk_singl.h"

#include <optional>
#include <string>

class QWidget;
class QMessageBox;

enum class gui_box { error, message, question };

// The buttons of dialog 114, by their control ids; the dialog's result.
enum class error_ex_button { ok = 1, copy = 1108, send_bug = 1112 };

// What dialog 115 ended with.
struct continue_answer {
    bool abort = false;        // "Abort"; else "Continue" (Enter, Escape, the close box)
    bool do_not_show = false;  // the state of "Do not show this dialog box again"
};

// One file chooser: title, Qt filter ("PDF Files (*.pdf);;All Files (*)"),
// the folder it opens in (empty: the chooser decides) and the name it
// proposes. The chooser itself never asks about overwriting.
struct file_request {
    std::string title;
    std::string filter;
    std::string folder;
    std::string file_name;
};

class gui_services : public singleton<gui_services> {
public:
    gui_services();
    ~gui_services() override;

    // A box owned by `owner` (null: none). Questions answer Yes/No with No
    // as the default and return true for Yes; the other boxes return true.
    virtual bool show_box(QWidget* owner, gui_box kind, const std::string& caption,
                          const std::string& text) = 0;
    // Dialog 114 (dlg_error_ex) until it ends; its button.
    virtual error_ex_button run_error_ex(QWidget* owner, const std::string& caption,
                                         const std::string& text) = 0;
    // Dialog 115 (dlg_error_continue) until it ends.
    virtual continue_answer run_error_continue(QWidget* owner, const std::string& caption,
                                               const std::string& text) = 0;

    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> choose_open_file(QWidget* owner, const file_request& request) = 0;
    virtual std::optional<std::string> choose_save_file(QWidget* owner, const file_request& request) = 0;
    virtual std::optional<std::string> choose_folder(QWidget* owner, const std::string& title,
                                                     const std::string& folder) = 0;

    // A file or folder opened with the program the desktop associates with
    // it; failures are not reported.
    virtual void open_with(const std::string& path) = 0;
    // A help page (an HTML file) in the user's browser.
    virtual void open_help(const std::string& page) = 0;
    // A link in the user's program for it (the bug-report mail).
    virtual void open_url(const std::string& url) = 0;
    virtual void set_clipboard(const std::string& text) = 0;
};

// The real services over Qt Widgets and the desktop.
class qt_gui_services : public gui_services {
public:
    bool show_box(QWidget* owner, gui_box kind, const std::string& caption,
                  const std::string& text) override;
    error_ex_button run_error_ex(QWidget* owner, const std::string& caption,
                                 const std::string& text) override;
    continue_answer run_error_continue(QWidget* owner, const std::string& caption,
                                       const std::string& text) override;
    std::optional<std::string> choose_open_file(QWidget* owner, const file_request& request) override;
    std::optional<std::string> choose_save_file(QWidget* owner, const file_request& request) override;
    std::optional<std::string> choose_folder(QWidget* owner, const std::string& title,
                                             const std::string& folder) override;
    void open_with(const std::string& path) override;
    void open_help(const std::string& page) override;
    void open_url(const std::string& url) override;
    void set_clipboard(const std::string& text) override;
};

// The box show_box shows, not yet run: icon, buttons and default button by
// kind, the caption and the text, the object name "box_error",
// "box_message" or "box_question". The caller owns it.
QMessageBox* make_message_box(QWidget* owner, gui_box kind, const std::string& caption,
                              const std::string& text);
