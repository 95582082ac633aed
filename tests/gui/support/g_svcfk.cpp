/*
 * Records every call made to the scripted services and answers it from the test's queues, or hands
 * it to the real Qt services when real_boxes or real_error_dialogs is set. Each entry point first
 * counts a call made off the GUI thread, then appends to its record, then builds the dialog for
 * on_shown when that is set, and only then picks the answer, so the records fill in even when the
 * real dialog runs. Each queue is read from the front, one entry per call, and an empty queue
 * gives a fixed default.
 */
#include "g_svcfk.h"

#include "g_err_dlg.h"
#include "g_wiz_sh.h"

#include <QMessageBox>

#include <memory>

// Counted rather than failed on the spot, so a test can assert afterwards that off_thread_calls
// stayed 0.
void fake_gui_services::check_thread()
{
    if (!wizard_shell::called_on_gui_thread())
        ++off_thread_calls;
}

std::vector<std::string> fake_gui_services::texts(gui_box kind) const
{
    std::vector<std::string> found;
    for (const box& b : boxes) {
        if (b.kind == kind)
            found.push_back(b.text);
    }
    return found;
}

bool fake_gui_services::show_box(QWidget* owner, gui_box kind, const std::string& caption, const std::string& text)
{
    check_thread();
    // Recorded before either callback runs, so on_box can be handed boxes.back(), which is this
    // very box, and a callback that reads `boxes` already sees it.
    boxes.push_back({kind, caption, text, owner != nullptr});
    if (on_shown) {
        // The box is built only to be shown to on_shown (for a picture) and is never run; the
        // unique_ptr destroys it at the end of this block.
        std::unique_ptr<QMessageBox> shown(make_message_box(owner, kind, caption, text));
        on_shown(*shown, shown->objectName().toStdString());
    }
    if (on_box)
        on_box(boxes.back());
    if (real_boxes)
        return qt_gui_services::show_box(owner, kind, caption, text);
    // Only questions take an answer: every other kind returns true without touching `answers`, and
    // a question with an empty queue returns false (No).
    if (kind != gui_box::question)
        return true;
    if (answers.empty())
        return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

error_ex_button fake_gui_services::run_error_ex(QWidget* owner, const std::string& caption, const std::string& text)
{
    check_thread();
    error_ex_texts.push_back(text);
    if (on_shown) {
        dlg_error_ex shown(owner, caption, text);
        on_shown(shown, "dlg_114");
    }
    if (real_error_dialogs)
        return qt_gui_services::run_error_ex(owner, caption, text);
    // An empty queue answers OK; a queued answer is used once and dropped.
    if (error_ex_answers.empty())
        return error_ex_button::ok;
    const error_ex_button answer = error_ex_answers.front();
    error_ex_answers.pop_front();
    return answer;
}

continue_answer fake_gui_services::run_error_continue(QWidget* owner, const std::string& caption,
                                                      const std::string& text)
{
    check_thread();
    continue_texts.push_back(text);
    if (on_shown) {
        dlg_error_continue shown(owner, caption, text);
        on_shown(shown, "dlg_115");
    }
    if (real_error_dialogs)
        return qt_gui_services::run_error_continue(owner, caption, text);
    // An empty queue gives a default-constructed continue_answer.
    if (continue_answers.empty())
        return {};
    const continue_answer answer = continue_answers.front();
    continue_answers.pop_front();
    return answer;
}

std::optional<std::string> fake_gui_services::next_choice()
{
    if (chooser_answers.empty())
        return std::nullopt;
    // A queued std::nullopt answers like an empty queue, as a cancelled chooser, but it still uses
    // up its place in the queue.
    std::optional<std::string> answer = chooser_answers.front();
    chooser_answers.pop_front();
    return answer;
}

std::optional<std::string> fake_gui_services::choose_open_file(QWidget*, const file_request& request)
{
    check_thread();
    choosers.push_back({"open", request});
    return next_choice();
}

std::optional<std::string> fake_gui_services::choose_save_file(QWidget*, const file_request& request)
{
    check_thread();
    choosers.push_back({"save", request});
    return next_choice();
}

std::optional<std::string> fake_gui_services::choose_folder(QWidget*, const std::string& title,
                                                            const std::string& folder)
{
    check_thread();
    // The folder chooser is recorded in the same `choosers` list as the file choosers, as a
    // file_request with only its title and folder set.
    file_request request;
    request.title = title;
    request.folder = folder;
    choosers.push_back({"folder", request});
    return next_choice();
}

void fake_gui_services::open_with(const std::string& path)
{
    check_thread();
    opened.push_back(path);
}

void fake_gui_services::open_help(const std::string& page)
{
    check_thread();
    help_pages.push_back(page);
}

void fake_gui_services::open_url(const std::string& url)
{
    check_thread();
    urls.push_back(url);
}

void fake_gui_services::set_clipboard(const std::string& text)
{
    check_thread();
    clipboard.push_back(text);
    // The real clipboard too: a child process shows it to its parent.
    qt_gui_services::set_clipboard(text);
}
