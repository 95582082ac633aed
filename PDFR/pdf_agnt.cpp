/*
 * Checks the files of a console conversion before anything is written: a source must be named and
 * exist, the document must open with the password, a destination is taken or made from the
 * source's path, and it must not be the source. Callers can hook in before the source lookup and
 * after the destination is settled. Also checks a destination and creates a destination folder.
 */
#include "pdf_agnt.h"

#include "pdf_doc.h"
#include "pdf_run.h"
#include "tk_errh.h"
#include "tk_fname.h"
#include "tk_utils.h"

#include <poppler/PDFDoc.h>

#include <filesystem>
#include <optional>
#include <system_error>

const char kNoSourceGiven[] = "You should specify source file";
const char kSourceNotFound[] = "Source file does not exist.\nPlease verify the correct file name was given.";

void pdf_check_agent_files(pdf_agent_files& files, const pdf_agent_checks& checks)
{
    if (files.source.empty())
        exit_with_message(checks.no_source);
    if (checks.before_source_lookup)
        checks.before_source_lookup(files);
    if (!tk_is_file_exist(files.source, kFileReadOnly))
        exit_with_message(kSourceNotFound);

    // The one password serves as both owner and user password.
    const std::optional<std::string> password = pdf_password(files.password);
    pdf_open_document(files.source, password, password);

    // Only when no destination was given and an extension is offered: the source's path with its
    // extension replaced.
    if (files.destination.empty() && checks.default_extension != nullptr) {
        tk_fname name(files.source);
        name.set_ext(checks.default_extension);
        files.destination = name.get_path();
    }
    // Nothing is opened for writing before this: the document itself is
    // never a destination, however its path is spelled.
    if (tk_same_file(files.source, files.destination))
        throw tk_exception(kDestinationIsSource, 1);
    if (checks.check_destination)
        checks.check_destination(files);
}

void pdf_agent_check_file(const pdf_agent_files& files)
{
    common_check_dest(files.destination);
}

void pdf_agent_make_folder(const std::string& destination, const char* names_a_file)
{
    if (tk_is_path_exist(destination))
        return;
    // The error code keeps exists from throwing; a name that exists but that tk_is_path_exist
    // refuses raises names_a_file rather than being created.
    std::error_code ignored;
    if (std::filesystem::exists(destination, ignored))
        throw tk_exception(names_a_file, 1);
    common_create_path(destination);
}
