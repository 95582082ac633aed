// The text wizard's product and its two own pages.
//
// Next on the files page, in this order, one box and the page kept at the
// first refusal:
//   1. the fields and the page range into the convertor  "Invalid page range"
//   2. a source is given, 3. a destination is given      message boxes
//   4. the source is a file that can be read             error box
//   5. the document opens with the password              the library's text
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
#include "g_pages.h"
#include "g_wiz_sh.h"

#include "pdf_agnt.h"
#include "pdf_doc.h"
#include "pdf_run.h"
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <PDFDoc.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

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

// Files page controls.
constexpr int kSource = 1003;
constexpr int kDestination = 1004;
constexpr int kPassword = 1005;
constexpr int kBrowseDestination = 1104;
constexpr int kBrowseSource = 1107;
constexpr int kUsePassword = 1222;
// Completion page title.
constexpr int kFinishTitle = 1313;

constexpr int kWelcomeHelpTopic = 1012;
constexpr int kFilesHelpTopic = 1013;

// Internal-error position of a proposal without a source.
const char kShellSource[] = "fnk_shel";
constexpr int kNoSourceLine = 207;

const char kExtension[] = "txt";
const char kEnterSource[] = "You should enter source file name";
const char kEnterDestination[] = "You should enter destination file name";
const char kOverwrite[] = "Destination file already exists. Overwrite?";
const char kSourceFilter[] = "PDF Files (*.pdf);;All Files (*)";
const char kSourceTitle[] = "Select PDF document to convert";
const char kDestinationFilter[] = "Text Files (*.txt);;All Files (*)";
const char kDestinationTitle[] = "Select the destination file";

// The destination is written beside its name and renamed into place, so
// its folder must take new files. A folder without any write bit counts
// as read-only even for a user whom the system would let write.
bool folder_takes_files(const std::string& folder)
{
    const std::string path = folder.empty() ? std::string(".") : folder;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return (info.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK | X_OK) == 0;
}

QVBoxLayout* page_column(QWidget* page, int left, int top)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(left, top, left, 12);
    return column;
}

} // namespace

std::string fnk_text_destination(const std::string& typed)
{
    std::string extension = std::filesystem::path(typed).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".txt" ? typed : typed + ".txt";
}

// ---- Files ------------------------------------------------------------------

fnk_files_page::fnk_files_page(const wizard_description& description)
    : wizard_page(kId, place::middle, description.files_step, "Select files", true), description_(description)
{
    QVBoxLayout* column = page_column(this, 24, 8);
    column->setSpacing(4);
    column->addWidget(text_label(description.files_text));

    auto* grid = new QGridLayout;
    auto* source = named(new QLineEdit(this), kSource);
    auto* browse_source = named(new QPushButton("Browse...", this), kBrowseSource);
    grid->addWidget(buddy_label("&PDF file:", source), 0, 0, 1, 2);
    grid->addWidget(source, 1, 0);
    grid->addWidget(browse_source, 1, 1);

    auto* use_password = named(new QCheckBox("&Use password:", this), kUsePassword);
    auto* password = named(new QLineEdit(this), kPassword);
    password->setEchoMode(QLineEdit::Password);
    auto* password_row = new QHBoxLayout;
    password_row->addWidget(use_password);
    password_row->addWidget(password, 1);
    grid->addLayout(password_row, 2, 0);

    auto* destination = named(new QLineEdit(this), kDestination);
    auto* browse_destination = named(new QPushButton("Browse...", this), kBrowseDestination);
    grid->addWidget(buddy_label("&Text file:", destination), 3, 0, 1, 2);
    grid->addWidget(destination, 4, 0);
    grid->addWidget(browse_destination, 4, 1);
    column->addLayout(grid);

    auto* group = new QGroupBox(" Page range to convert: ", this);
    auto* range_grid = new QGridLayout(group);
    auto* all = named(new QRadioButton("&All", group), kFnkAll);
    auto* listed = named(new QRadioButton("&Pages:", group), kFnkListed);
    auto* range = named(new QLineEdit(group), kFnkRange);
    // One row for the two choices: the page is shorter than the shared
    // settings page.
    range_grid->setVerticalSpacing(2);
    range_grid->addWidget(all, 0, 0);
    range_grid->addWidget(listed, 0, 1);
    range_grid->addWidget(range, 0, 2);
    range_grid->addWidget(new QLabel("Enter page numbers and/or pages ranges separated by commas.\n"
                                     "For example: 1,3,5-10",
                                     group),
                          1, 0, 1, 3);
    range_grid->setColumnStretch(2, 1);
    column->addWidget(group);
    column->addStretch(1);

    connect(source, &QLineEdit::editingFinished, this, [this] {
        shell().guarded([this] {
            const std::string typed = text_of(kSource);
            if (!typed.empty())
                begin_edit_dest(typed);
        });
    });
    connect(browse_source, &QPushButton::clicked, this, [this] { shell().guarded([this] { on_browse_src(); }); });
    connect(browse_destination, &QPushButton::clicked, this,
            [this] { shell().guarded([this] { on_browse_dest(); }); });
    connect(use_password, &QCheckBox::clicked, this, [this] {
        shell().guarded([this] {
            tk_trace(1, "sel_file_page::on_use_pwd");
            enable_ctrl(kPassword, invert_chbox(kUsePassword));
        });
    });
    for (const int id : {kFnkAll, kFnkListed}) {
        connect(control<QRadioButton>(id), &QRadioButton::clicked, this, [this, id] {
            shell().guarded([this, id] {
                tk_trace(1, "settings_page::on_radio(%d)", id);
                enable_ctrl(kFnkRange, id == kFnkListed);
            });
        });
    }
}

std::string fnk_files_page::text_of(int id) const
{
    return control<QLineEdit>(id)->text().toStdString();
}

bool fnk_files_page::page_init()
{
    tk_trace(2, "sel_file_page::page_init");
    const tk_converter& convertor = *description_.convertor;
    control<QLineEdit>(kSource)->setText(QString::fromStdString(convertor.source));
    control<QLineEdit>(kDestination)->setText(QString::fromStdString(convertor.destination));
    const std::string password = description_.password();
    control<QCheckBox>(kUsePassword)->setChecked(!password.empty());
    control<QLineEdit>(kPassword)->setText(QString::fromStdString(password));
    enable_ctrl(kPassword, !password.empty());

    const std::string& range = description_.pages->text();
    const bool listed = !range.empty();
    control<QRadioButton>(listed ? kFnkListed : kFnkAll)->setChecked(true);
    if (listed)
        control<QLineEdit>(kFnkRange)->setText(QString::fromStdString(range));
    enable_ctrl(kFnkRange, listed);
    return true;
}

void fnk_files_page::store_settings()
{
    tk_converter& convertor = *description_.convertor;
    convertor.source = text_of(kSource);
    convertor.destination = text_of(kDestination);
    // Text left in the password field counts only while the box is checked.
    description_.set_password(control<QCheckBox>(kUsePassword)->isChecked() ? text_of(kPassword) : std::string());
    if (control<QRadioButton>(kFnkAll)->isChecked())
        description_.pages->set_page_range({});
    else if (control<QRadioButton>(kFnkListed)->isChecked())
        description_.pages->set_page_range(text_of(kFnkRange));
}

int fnk_files_page::on_back()
{
    try {
        store_settings();
    } catch (const tk_exception& e) {
        wizard_shell::error(e.message());
        return -1;
    }
    return 0;
}

void fnk_files_page::on_help()
{
    shell().display_help(kFilesHelpTopic);
}

int fnk_files_page::on_next()
{
    tk_trace(2, "sel_file_page::on_next");
    try {
        store_settings();
    } catch (const tk_exception& e) {
        wizard_shell::error(e.message());
        return -1;
    }
    const tk_converter& convertor = *description_.convertor;
    if (convertor.source.empty()) {
        wizard_shell::message(kEnterSource);
        return -1;
    }
    if (convertor.destination.empty()) {
        wizard_shell::message(kEnterDestination);
        return -1;
    }
    if (!tk_is_file_exist(convertor.source, kFileReadOnly)) {
        wizard_shell::error(kSourceNotFound);
        return -1;
    }
    try {
        if (!check_files())
            return -1;
    } catch (const tk_exception& e) {
        wizard_shell::error(e.message());
        return -1;
    }
    return 0;
}

bool fnk_files_page::check_files()
{
    tk_converter& convertor = *description_.convertor;
    {
        // The test open: closed again before the destination is looked at.
        const std::optional<std::string> given = pdf_password(description_.password());
        const std::unique_ptr<PDFDoc> document = pdf_open_document(convertor.source, given, given);
    }
    convertor.destination = fnk_text_destination(convertor.destination);
    control<QLineEdit>(kDestination)->setText(QString::fromStdString(convertor.destination));
    const std::string& destination = convertor.destination;
    if (tk_same_file(convertor.source, destination))
        throw tk_exception(kDestinationIsSource, 1);
    common_check_dest(destination);
    if (!folder_takes_files(tk_fname(destination).get_folder()))
        throw tk_exception(kFnkNotWritable, 1);
    return !tk_is_file_exist(destination, kFileReadOnly) || wizard_shell::question(kOverwrite);
}

void fnk_files_page::begin_edit_dest(const std::string& source)
{
    if (source.empty())
        throw tk_mail_assertion(kShellSource, kNoSourceLine);
    const tk_fname source_path(source);
    const std::string proposal = common_make_dest(text_of(kDestination), source_path.name, kExtension,
                                                  dest_generation::second, source_path.get_folder());
    if (!proposal.empty())
        control<QLineEdit>(kDestination)->setText(QString::fromStdString(proposal));
}

void fnk_files_page::on_browse_src()
{
    open_file_dialog dialog(this, kSourceFilter, kSourceTitle, text_of(kSource));
    if (!dialog.choose_file())
        return;
    control<QLineEdit>(kSource)->setText(QString::fromStdString(dialog.get_file_name()));
    begin_edit_dest(dialog.get_file_name());
}

void fnk_files_page::on_browse_dest()
{
    save_file_dialog dialog(this, kDestinationFilter, kDestinationTitle, text_of(kDestination), kExtension);
    if (dialog.choose_file())
        control<QLineEdit>(kDestination)->setText(QString::fromStdString(dialog.get_file_name()));
}

// ---- Completion ---------------------------------------------------------------

fnk_finish_page::fnk_finish_page(const wizard_description& description)
    : wizard_page(kId, place::last, {}, {}, false), description_(description)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    QVBoxLayout* column = page_column(this, 20, 16);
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
    control<QCheckBox>(kFnkOpenOnExit)->setChecked(description_.open_on_exit());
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
    description_.set_open_on_exit(open);
    // A box hidden beside listed errors opens nothing.
    if (open && !box->isHidden())
        gui_services::get().open_with(description_.convertor->destination);
    return true;
}

// ---- The product ----------------------------------------------------------------

fnk_wizard::fnk_wizard()
{
    describe_convertor(description, convertor, convertor.pages());
    description.title_format = "Fenkor %d.%d %s";
    description.version_major = kVersionMajor;
    description.version_minor = kVersionMinor;
    description.password = [this] { return convertor.password; };
    description.set_password = [this](const std::string& password) { convertor.password = password; };
    description.open_on_exit = [this] { return convertor.open_on_exit; };
    description.set_open_on_exit = [this](bool open) { convertor.open_on_exit = open; };
    description.dest_extension = kExtension;
    description.dest_filter = kDestinationFilter;
    description.proposal = dest_generation::second;
    description.has_settings = false;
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
