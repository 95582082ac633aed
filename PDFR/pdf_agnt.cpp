#include "pdf_agnt.h"

#include "pdf_doc.h"
#include "tk_errh.h"
#include "tk_fname.h"
#include "tk_utils.h"

#include <poppler/PDFDoc.h>

#include <optional>

std::string pdf_check_agent_source(const pdf_agent_files& files, const char* extension)
{
    if (files.source.empty())
        exit_with_message("You should specify source file");
    if (!tk_is_file_exist(files.source, kFileReadOnly))
        exit_with_message("Source file does not exist.\nPlease verify the correct file name was given.");

    const std::optional<std::string> password = pdf_password(files.password);
    pdf_open_document(files.source, password, password);

    if (!files.destination.empty())
        return files.destination;
    tk_fname name(files.source);
    name.set_ext(extension);
    return name.get_path();
}
