// The text wizard's product and its two own pages.
//
// The files page is the shared one (its checks, in its order) with the
// page range below the names. Next, one box and the page kept at the first
// refusal:
//   1. the fields and the page range into the convertor  "Invalid page range"
//   2.-5. the shared checks up to the test open of the document
//   6. ".txt" added to the destination's name when its extension is not
//      ".txt" (any case); that is the destination from now on
//   7. not the source itself; not a folder, a read-only file or a file in
//      a missing folder; a folder we may write into
//   8. an existing file: "Overwrite?" (No keeps the page)
// Consent to overwrite deletes nothing: the run replaces the file once it
// has written the new text whole.
#include "fnk_shel.h"

#include "g_f_dlg.h"
#include "g_main.h"
#include "g_wiz_sh.h"

#include "plat_fs.h"
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

const char kFnkSuccessText[] =
    "Wizard has converted your PDF document into\nplain text format successfully.\n\nClick 'Finish' to exit the wizard.";
const char kFnkErrorText[] =
    "There were some errors while converting the document.\nClick 'Finish' to exit the wizard.";
const char kFnkOpenOnExitText[] =
    "Select the checkbox below to open the resulting file\nwith the default text viewer installed on your system.";
const char kFnkNotWritable[] = "Cannot create the destination file.\nMake sure you have full access to the "
                               "destination directory.";

namespace {

constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 3;

// Completion page title.
constexpr int kFinishTitle = 1313;

constexpr int kWelcomeHelpTopic = 1012;

// Internal-error position of a proposal without a source.
const char kShellSource[] = "fnk_shel";
constexpr int kNoSourceLine = 207;

const char kExtension[] = "txt";
const char kDestinationFilter[] = "Text Files (*.txt);;All Files (*)";

// The files page: a little tighter than the shared one, as the page range
// shares it with the names (pixels).
constexpr int kFilesMargin = 24;
constexpr int kFilesTop = 8;
constexpr int kFilesBottom = 12;
constexpr int kFilesSpacing = 4;

} // namespace

// ---- Files ------------------------------------------------------------------

fnk_files_page::fnk_files_page(const wizard_description& description)
    : sel_file_page(description), description_(description), range_(*this, description.range_ids, true)
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setContentsMargins(kFilesMargin, kFilesTop, kFilesMargin, kFilesBottom);
    column->setSpacing(kFilesSpacing);

    // Above the stretch that closes the page.
    column->insertWidget(column->count() - 1, range_.group());
}

bool fnk_files_page::page_init()
{
    if (!sel_file_page::page_init())
        return false;
    range_.load(description_.convertor->pages().text());
    return true;
}

bool fnk_files_page::store_range()
{
    try {
        range_.store(description_.convertor->pages());
    } catch (const tk_exception& e) {
        wizard_shell::error(e.message());
        return false;
    }
    return true;
}

int fnk_files_page::on_back()
{
    const int names = sel_file_page::on_back();
    return store_range() ? names : -1;
}

int fnk_files_page::on_next()
{
    // The names first, as Back stores them; a bad range refuses before any
    // of the shared checks.
    store_settings();
    if (!store_range())
        return -1;
    return sel_file_page::on_next();
}

void fnk_files_page::check_file_destination(const std::string& destination, const std::string& source)
{
    sel_file_page::check_file_destination(destination, source);
    // The text is written beside its name and renamed into place, so the
    // folder must take new files (the current one for a bare name).
    const std::string folder = tk_fname(destination).get_folder();
    if (!plat::is_writable_folder(folder.empty() ? std::string(".") : folder))
        throw tk_exception(kFnkNotWritable, tk_level::error);
}

// ---- Completion ---------------------------------------------------------------

fnk_finish_page::fnk_finish_page(const wizard_description& description)
    : wizard_page(kId, place::last, {}, {}, false), description_(description)
{
    white_ground();
    QVBoxLayout* column = text_column();
    column->addWidget(named(text_label("Conversion is Completed"), kFinishTitle));
    column->addSpacing(12);
    column->addWidget(named(text_label({}), kFnkFinishText));
    auto* errors = named(new QPlainTextEdit(this), kFnkErrorList);
    errors->setVisible(false);
    column->addWidget(errors, 1);
    column->addStretch(1);
    column->addWidget(named(text_label(kFnkOpenOnExitText), kFnkOpenText));
    column->addWidget(named(new QCheckBox("&Open on exit", this), kFnkOpenOnExit));
    column->addSpacing(12);
}

bool fnk_finish_page::page_init()
{
    tk_trace(2, "gui_finish_page::page_init");
    control<QCheckBox>(kFnkOpenOnExit)->setChecked(description_.convertor->open_on_exit);
    const std::vector<std::string> errors = shell().errors();
    control<QLabel>(kFnkOpenText)->setVisible(errors.empty());
    control<QCheckBox>(kFnkOpenOnExit)->setVisible(errors.empty());
    set_title_font(kFinishTitle);
    shell().enable_button(wizard_shell::kCancel, false);
    shell().enable_button(wizard_shell::kHelp, false);

    auto* text = control<QLabel>(kFnkFinishText);
    auto* list = control<QPlainTextEdit>(kFnkErrorList);
    if (errors.empty()) {
        tk_trace(2, "Display success-message");
        text->setText(kFnkSuccessText);
        list->setVisible(false);
        return true;
    }
    tk_trace(2, "Display errors");
    text->setText(kFnkErrorText);
    QString listed;
    for (std::string entry : errors) {
        std::replace(entry.begin(), entry.end(), '\n', ' ');
        listed += QString::fromStdString(entry) + "\n\n";
    }
    list->setPlainText(listed);
    list->setReadOnly(true);
    list->setVisible(true);
    return true;
}

bool fnk_finish_page::on_finish()
{
    tk_trace(2, "gui_finish_page_ex::on_finish");
    auto* box = control<QCheckBox>(kFnkOpenOnExit);
    const bool open = box->isChecked();
    description_.convertor->open_on_exit = open;
    // A box hidden beside listed errors opens nothing.
    if (open && !box->isHidden())
        gui_services::get().open_with(description_.convertor->destination);
    return true;
}

// ---- The product ----------------------------------------------------------------

fnk_wizard::fnk_wizard()
{
    describe_convertor(description, convertor);
    description.title_format = "Fenkor %d.%d %s";
    description.version_major = kVersionMajor;
    description.version_minor = kVersionMinor;
    description.shell_source = kShellSource;
    description.no_source_line = kNoSourceLine;
    description.source_label = "&PDF file:";
    description.dest_label = "&Text file:";
    description.dest_extension = kExtension;
    description.dest_filter = kDestinationFilter;
    description.proposal = dest_generation::second;
    // ".txt" added when the name's own extension is not ".txt" in any case
    // ("notes" and "notes.txt.bak" get it, "NOTES.TXT" does not).
    description.settle_dest = [](const std::string& typed) { return save_file_dialog::with_extension(typed, ".txt"); };
    description.has_settings = false;
    description.range_ids = {kFnkAll, kFnkListed, kFnkRange};
    description.files_text = "Enter source and destination file names. Specify the page range.";
    description.files_step = "Step 1 of 2";
    description.progress_step = "Step 2 of 2";
    description.welcome_title = "Welcome to the Fenkor\nConversion Wizard\n";
    description.welcome_text =
        "This wizard helps you convert Adobe PDF document into\nplain text format. Click 'Next' to continue.";
    description.progress_text = "converting your PDF document into plain text format.";
    description.welcome_help_topic = kWelcomeHelpTopic;
    description.completion_page_id = fnk_finish_page::kId;
    description.add_pages = [this](wizard_window& window) {
        window.add_page(std::make_unique<welcome_page>(description));
        window.add_page(std::make_unique<fnk_files_page>(description));
        window.add_page(std::make_unique<progress_page>(description));
        window.add_page(std::make_unique<fnk_finish_page>(description));
    };
}
