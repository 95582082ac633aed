// wizard_reporter: how the wizards tell failures (the error handler's
// wizard build, and report_unexpected_exception).
//
//   level 2  dialog 114 with the coded message; then the program ends with
//            -1: on the GUI thread at once (tk_exit_request), on the worker
//            once the worker has ended (the window is asked to close with
//            -1 and the run ends quietly)
//   level 1  listed, an error box (always: the do-not-show choice silences
//            warnings only), the help topics of its code; the caller that
//            cannot continue gets tk_final_exception
//   level 0  listed; unless silenced, dialog 115: Abort ends a caller that
//            cannot continue; "Do not show this dialog box again" silences
//            later warnings
// Levels 0 and 1 go to the shell's error list while it is initialized and
// holds fewer than 20 entries; every report is the progress page's "last
// report". From the worker thread every box and dialog goes through the
// shell's port; once the window closes the answer is "cancel" (a warning
// then counts as Abort).
#pragma once

#include "tk_report.h"

class wizard_reporter : public tk_reporter {
public:
    void report_error(error_handler& handler, const tk_error_report& report) override;
    // An error box; the program ends with -1 (tk_exit_request).
    void report_fatal(const std::string& message) override;
    // An error box with the text.
    void report_unexpected(const std::string& text) override;

private:
    void report_internal(const std::string& message);
};
