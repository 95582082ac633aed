// fake_gui_services: the scripted services for tests.
//
// Records every call (boxes with their kind, caption and text; the error
// dialogs' texts; chooser requests; files opened, help pages, links and
// clipboard texts) and answers from queues: questions from `answers`
// (No when it is empty), dialog 114 from `error_ex_answers` (OK), dialog
// 115 from `continue_answers` (Continue), the choosers from
// `chooser_answers` (cancelled). With real_error_dialogs the two error
// dialogs are the real ones, for tests that press their keys; with
// real_boxes the boxes too.
//
// on_shown, when set, receives every box and dialog as the user would see
// it (built but not run, for screenshots) with a short name
// ("box_error", "dlg_114", ...).
//
// Every call must come on the GUI thread; one that does not is counted in
// off_thread_calls.
#pragma once

#include "g_svc.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class fake_gui_services : public qt_gui_services {
public:
    struct box {
        gui_box kind;
        std::string caption;
        std::string text;
        bool had_owner = false;
    };
    struct chooser {
        std::string kind;  // "open", "save" or "folder"
        file_request request;
    };

    // Scripts.
    std::deque<bool> answers;
    std::deque<error_ex_button> error_ex_answers;
    std::deque<continue_answer> continue_answers;
    std::deque<std::optional<std::string>> chooser_answers;
    bool real_boxes = false;
    bool real_error_dialogs = false;
    std::function<void(QWidget& shown, const std::string& name)> on_shown;
    // Called with each box before it is answered (tests look at the window
    // while the box is up).
    std::function<void(const box& shown)> on_box;

    // Records.
    std::vector<box> boxes;
    std::vector<std::string> error_ex_texts;
    std::vector<std::string> continue_texts;
    std::vector<chooser> choosers;
    std::vector<std::string> opened;
    std::vector<std::string> help_pages;
    std::vector<std::string> urls;
    std::vector<std::string> clipboard;
    int off_thread_calls = 0;

    // The texts of the boxes of one kind, in order.
    std::vector<std::string> texts(gui_box kind) const;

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

private:
    void check_thread();
    std::optional<std::string> next_choice();
};
