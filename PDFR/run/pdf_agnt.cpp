#include "pdf_agnt.h"

#include "pdf_doc.h"
#include "pdf_ofile.h"
#include "pdf_run.h"
#include "tk_errh.h"
#include "tk_fname.h"
#include "tk_utils.h"

#include <poppler/PDFDoc.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pdfr {

const char kNoSourceGiven[] = "You should specify source file";
const char kSourceNotFound[] = "Source file does not exist.\nPlease verify the correct file name was given.";

void pdf_check_agent_files(pdf_agent_files& files, const pdf_agent_checks& checks, const convertor_pages& pages)
{
    if (files.source.empty())
        exit_with_message(checks.no_source);
    if (checks.before_source_lookup)
        checks.before_source_lookup(files);
    if (!tk_is_file_exist(files.source, kFileReadOnly))
        exit_with_message(kSourceNotFound);

    const std::optional<std::string> password = pdf_password(files.password);
    {
        const std::unique_ptr<PDFDoc> document = pdf_open_document(files.source, password, password);
        // Before anything is written or made: a list with no page of the
        // document would replace a destination with nothing.
        pdf_check_page_list(pages, document->getNumPages());
    }

    if (files.destination.empty() && checks.default_extension != nullptr) {
        tk_fname name(files.source);
        name.set_ext(checks.default_extension);
        files.destination = name.get_path();
    }
    // Nothing is opened for writing before this: the document itself is
    // never a destination, however its path is spelled.
    if (tk_same_file(files.source, files.destination))
        throw tk_exception(kDestinationIsSource, tk_level::error);
    if (checks.check_destination)
        checks.check_destination(files);
}

void pdf_check_page_list(const convertor_pages& pages, int page_count)
{
    if (pages.empty())
        return;
    for (const page_span& span : pages.spans()) {
        if (span.first <= page_count)
            return;
    }
    throw tk_exception(kNoPageConverted, tk_level::error);
}

std::string pdf_destination_cause(const std::string& destination)
{
    struct stat info {};
    if (::stat(destination.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return pdf_file_failure(destination, EISDIR);
        // A file without write permission: refused even where the system
        // would let this user write it.
        return pdf_file_failure(destination, ::access(destination.c_str(), W_OK) != 0 ? errno : EACCES);
    }
    std::string folder = tk_fname(destination).get_folder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!folder.empty() && ::stat(folder.c_str(), &info) != 0)
        return pdf_file_failure(folder, errno);
    return pdf_file_failure(destination, errno != 0 ? errno : ENOENT);
}

void pdf_agent_check_file(const pdf_agent_files& files)
{
    try {
        common_check_dest(files.destination);
    } catch (const tk_exception& e) {
        // The check's own words, then the file and what the system says.
        throw tk_exception(std::string(e.what()) + "\n" + pdf_destination_cause(files.destination), e.level());
    }
}

void pdf_agent_make_folder(pdf_agent_files& files, const char* names_a_file)
{
    const std::string& destination = files.destination;
    if (tk_is_path_exist(destination))
        return;
    std::error_code ignored;
    if (std::filesystem::exists(destination, ignored))
        throw tk_exception(names_a_file, tk_level::error);
    // Made and registered as one step: a second stop signal removes them
    // again when they are left empty.
    const tk_stop_signals_held held;
    const std::size_t known = files.created_folders.size();
    try {
        common_create_path(destination, &files.created_folders);
    } catch (...) {
        // The levels made before the one that failed go again.
        pdf_remove_created_folders(files.created_folders);
        throw;
    }
    for (std::size_t i = known; i < files.created_folders.size(); ++i)
        tk_agent_created_folders().add(files.created_folders[i]);
}

void pdf_remove_created_folders(const std::vector<std::string>& folders) noexcept
{
    for (auto level = folders.rbegin(); level != folders.rend(); ++level)
        ::rmdir(level->c_str());  // only an empty folder goes
}

}  // namespace pdfr
