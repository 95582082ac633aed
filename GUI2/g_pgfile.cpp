// The files page (104): source, password and destination.
//
// Next checks, in this order, showing one box and keeping the page at the
// first refusal:
//   1. a source is given                          message box
//   2. a destination is given                     message box
//   3. the source is a file that can be read      error box
//   4. the document opens with the password       the library's text
//   5. the destination, first settled by description.settle_dest when
//      given (description.check_dest, by default:)
//      a. it is not the source document itself    by identity, any spelling
//      b. the toolkit's checks                    folder, read-only, missing folder
//      c. an existing file: "Overwrite?"          No keeps the page
// Consent to overwrite deletes nothing: the run replaces the file once it
// has written the new one whole, so a run that fails or is cancelled
// leaves it as it was.
#include "g_pages.h"

#include "g_f_dlg.h"
#include "g_wiz_sh.h"

#include "pdf_agnt.h"
#include "pdf_doc.h"
#include "pdf_run.h"
#include "plat_fs.h"
#include "tk_conv.h"
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <PDFDoc.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using pdfr::kDestinationIsSource;
using pdfr::kSourceNotFound;
using pdfr::pdf_open_document;
using pdfr::pdf_password;
using pdfr::tk_converter;

namespace {

// Control ids of the page.
constexpr int kSource = 1003;
constexpr int kDestination = 1004;
constexpr int kPassword = 1005;
constexpr int kBrowseDestination = 1104;
constexpr int kBrowseSource = 1107;
constexpr int kUsePassword = 1222;

constexpr int kHelpTopic = 1013;

const char kEnterSource[] = "You should enter source file name";
const char kOverwrite[] = "Destination file already exists. Overwrite?";
const char kSourceFilter[] = "PDF Files (*.pdf);;All Files (*)";
const char kSourceTitle[] = "Select PDF document to convert";
const char kDestinationTitle[] = "Select the destination file";
const char kFolderTitle[] = "Select the destination folder";
const char kNamesAFile[] = "Destination name should specify a folder, not file.";

// The default check of a destination folder: it is no file.
void check_folder_destination(const std::string& destination)
{
    if (plat::is_regular_file(destination))
        throw tk_exception(kNamesAFile, tk_level::error);
}

} // namespace

sel_file_page::sel_file_page(const wizard_description& description)
    : wizard_page(kId, place::middle, description.files_step, "Select files", true), description_(description)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 12);
    column->addWidget(text_label(description.files_text));

    auto* grid = new QGridLayout;
    auto* source = named(new QLineEdit(this), kSource);
    auto* browse_source = named(new QPushButton("Browse...", this), kBrowseSource);
    grid->addWidget(buddy_label(description.source_label, source), 0, 0, 1, 2);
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
    grid->addWidget(buddy_label(description.dest_label, destination), 3, 0, 1, 2);
    grid->addWidget(destination, 4, 0);
    grid->addWidget(browse_destination, 4, 1);
    column->addLayout(grid);
    column->addStretch(1);

    // The proposal follows an edit of the source only: Qt reports leaving
    // the field (and Return); a text the destination was proposed for, or
    // found on entry, proposes nothing again.
    connect(source, &QLineEdit::editingFinished, this, [this] { shell().guarded([this] { on_src_edited(); }); });
    connect(browse_source, &QPushButton::clicked, this, [this] { shell().guarded([this] { on_browse_src(); }); });
    connect(browse_destination, &QPushButton::clicked, this,
            [this] { shell().guarded([this] { on_browse_dest(); }); });
    connect(use_password, &QCheckBox::clicked, this, [this] { shell().guarded([this] { on_checkbox(); }); });
}

std::string sel_file_page::text_of(int id) const
{
    return control<QLineEdit>(id)->text().toStdString();
}

bool sel_file_page::page_init()
{
    tk_trace(2, "sel_file_page::page_init");
    const tk_converter& convertor = *description_.convertor;
    control<QLineEdit>(kSource)->setText(QString::fromStdString(convertor.source));
    proposed_source_ = convertor.source;
    control<QLineEdit>(kDestination)->setText(QString::fromStdString(convertor.destination));
    const std::string password = convertor.password;
    control<QCheckBox>(kUsePassword)->setChecked(!password.empty());
    control<QLineEdit>(kPassword)->setText(QString::fromStdString(password));
    enable_ctrl(kPassword, !password.empty());
    return true;
}

void sel_file_page::store_settings()
{
    tk_converter& convertor = *description_.convertor;
    convertor.source = text_of(kSource);
    convertor.destination = text_of(kDestination);
    convertor.password = control<QCheckBox>(kUsePassword)->isChecked() ? text_of(kPassword) : std::string();
}

int sel_file_page::on_back()
{
    store_settings();
    return 0;
}

void sel_file_page::on_help()
{
    shell().display_help(kHelpTopic);
}

int sel_file_page::on_next()
{
    tk_trace(2, "sel_file_page::on_next");
    store_settings();
    const tk_converter& convertor = *description_.convertor;
    if (convertor.source.empty()) {
        wizard_shell::message(kEnterSource);
        return -1;
    }
    if (convertor.destination.empty()) {
        wizard_shell::message(description_.no_dest_message);
        return -1;
    }
    if (!tk_is_file_exist(convertor.source, kFileReadOnly)) {
        wizard_shell::error(kSourceNotFound);
        return -1;
    }
    try {
        if (!check_files(convertor.source, convertor.destination, convertor.password))
            return -1;
    } catch (const tk_exception& e) {
        wizard_shell::error(e.message());
        return -1;
    }
    return 0;
}

bool sel_file_page::check_files(const std::string& source, const std::string& destination,
                                const std::string& password)
{
    {
        // The test open: closed again before the destination is looked at.
        const std::optional<std::string> given = pdf_password(password);
        const std::unique_ptr<PDFDoc> document = pdf_open_document(source, given, given);
    }
    std::string settled = destination;
    if (description_.settle_dest) {
        // The destination the run writes, from now on also in the field.
        settled = description_.settle_dest(destination);
        description_.convertor->destination = settled;
        control<QLineEdit>(kDestination)->setText(QString::fromStdString(settled));
    }
    if (description_.check_dest) {
        description_.check_dest(settled, source);
        return true;
    }
    if (description_.dest_is_folder) {
        check_folder_destination(settled);
        return true;
    }
    check_file_destination(settled, source);
    if (tk_is_file_exist(settled, kFileReadOnly) && !wizard_shell::question(kOverwrite))
        return false;
    return true;
}

void sel_file_page::check_file_destination(const std::string& destination, const std::string& source)
{
    if (tk_same_file(source, destination))
        throw tk_exception(kDestinationIsSource, tk_level::error);
    common_check_dest(destination);
}

void sel_file_page::begin_edit_dest(const std::string& source)
{
    if (source.empty())
        throw tk_mail_assertion(description_.shell_source, description_.no_source_line);
    const std::string old_dest = text_of(kDestination);
    std::string proposal;
    if (description_.make_dest) {
        proposal = description_.make_dest(old_dest, source);
    } else if (!description_.dest_is_folder) {
        const tk_fname source_path(source);
        proposal = common_make_dest(old_dest, source_path.name, description_.dest_extension,
                                    description_.proposal, source_path.get_folder());
    }
    if (!proposal.empty())
        control<QLineEdit>(kDestination)->setText(QString::fromStdString(proposal));
}

void sel_file_page::on_src_edited()
{
    const std::string source = text_of(kSource);
    if (source.empty() || source == proposed_source_)
        return;
    proposed_source_ = source;
    begin_edit_dest(source);
}

void sel_file_page::on_browse_src()
{
    open_file_dialog dialog(this, kSourceFilter, kSourceTitle, text_of(kSource));
    if (!dialog.choose_file())
        return;
    control<QLineEdit>(kSource)->setText(QString::fromStdString(dialog.get_file_name()));
    proposed_source_ = dialog.get_file_name();
    begin_edit_dest(dialog.get_file_name());
}

void sel_file_page::on_browse_dest()
{
    if (description_.dest_is_folder) {
        const std::optional<std::string> folder =
            gui_services::get().choose_folder(this, kFolderTitle, text_of(kDestination));
        if (folder)
            control<QLineEdit>(kDestination)->setText(QString::fromStdString(*folder));
        return;
    }
    save_file_dialog dialog(this, description_.dest_filter, kDestinationTitle, text_of(kDestination),
                            description_.dest_extension);
    if (dialog.choose_file())
        control<QLineEdit>(kDestination)->setText(QString::fromStdString(dialog.get_file_name()));
}

void sel_file_page::on_checkbox()
{
    const bool on = invert_chbox(kUsePassword);
    tk_trace(1, "sel_file_page::on_checkbox(%d)", on ? 1 : 0);
    enable_ctrl(kPassword, on);
}
