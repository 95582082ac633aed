/*
 * Routes the toolkit's error reports by level to the shell's boxes and dialogs through
 * gui_services. It turns the user's answer into a return, tk_final_exception or tk_exit_request.
 * The local note helper does nothing before the shell is initialized. Otherwise it always records
 * the message as the shell's report, and for listed levels also adds it to the error list.
 */
#include "g_report.h"

#include "g_svc.h"
#include "g_wiz_sh.h"

#include "tk_errh.h"
#include "tk_excep.h"
#include "tk_trace.h"

namespace {

void note(const std::string& message, bool listed)
{
    if (!wizard_shell::is_initialized())
        return;
    wizard_shell& shell = wizard_shell::get();
    if (listed)
        shell.append_error(message);
    shell.note_report(message);
}

} // namespace

void wizard_reporter::report_internal(const std::string& message)
{
    wizard_shell::on_gui_thread<error_ex_button>([message] {
        return gui_services::get().run_error_ex(wizard_shell::box_owner(), wizard_shell::caption(gui_box::error),
                                                message);
    });
    // With no worker to wait for (a GUI-thread caller, or no shell), the program ends at once.
    if (wizard_shell::called_on_gui_thread() || !wizard_shell::exists())
        throw tk_exit_request(kExitFailure);
    // On the worker: the window closes with -1 once the worker has ended;
    // the run ends here without a further report.
    note(message, false);
    // Asks the window to close with -1, then unwinds the worker with tk_final_exception so no
    // further report follows.
    wizard_shell::get().request_close(kExitFailure);
    throw tk_final_exception();
}

void wizard_reporter::report_error(error_handler& handler, const tk_error_report& report)
{
    if (report.level == tk_level::internal) {
        report_internal(report.message);
        return;
    }
    note(report.message, true);

    if (report.level == tk_level::error) {
        tk_trace(1, "Got 1-level error");
        wizard_shell::error(report.message);
        // Every help topic registered for this report's code is shown, and only while the shell
        // exists.
        for (const auto& [code, topic] : handler.help_topics()) {
            if (code == report.code && wizard_shell::exists())
                wizard_shell::get().display_help(topic);
        }
        if (!report.can_continue)
            throw tk_final_exception();
        return;
    }

    tk_trace(1, "Got 0-level error");
    // Once set_quiet was chosen, warnings return here without a dialog or an exception.
    if (handler.quiet())
        return;
    const std::optional<continue_answer> answer = wizard_shell::on_gui_thread<continue_answer>([report] {
        return gui_services::get().run_error_continue(wizard_shell::box_owner(),
                                                      wizard_shell::caption(gui_box::error), report.message);
    });
    // The window closed under the dialog: Abort.
    const continue_answer chosen = answer.value_or(continue_answer{true, false});
    // Abort ends only a caller that cannot continue; one that can continue goes on whichever
    // button was pressed.
    if (chosen.abort && !report.can_continue)
        throw tk_final_exception();
    if (chosen.do_not_show)
        handler.set_quiet();
}

void wizard_reporter::report_fatal(const std::string& message)
{
    wizard_shell::error(message);
    throw tk_exit_request(kExitFailure);
}

void wizard_reporter::report_unexpected(const std::string& text)
{
    note(text, false);
    wizard_shell::error(text);
}
