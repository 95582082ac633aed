// AMBAGENT: renders the pages of one PDF document into picture files in a
// destination folder, from the command line.
#include "amb_conv.h"
#include "pdf_doc.h"
#include "tk_agent.h"
#include "tk_cmdli.h"
#include "tk_fname.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <poppler/PDFDoc.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 1;
// Argument counts, the program name included.
constexpr int kMinArguments = 2;
constexpr int kMaxArguments = 7;

enum option_id { kDest = 0, kFormat, kHelp, kNoText, kPages, kPswd, kSrc };

const tk_cmdli_option kOptions[] = {
    {kDest, "--dest="},   {kFormat, "--format="}, {kHelp, "--help"}, {kNoText, "--no_text"},
    {kPages, "--pages="}, {kPswd, "--pswd="},     {kSrc, "--src="},  {0, ""},
};

std::string usage()
{
    char title[32];
    std::snprintf(title, sizeof title, "AMBAGENT v%d.%d", kVersionMajor, kVersionMinor);
    return std::string(title) +
           "\n"
           "Usage: AMBAGENT.EXE OPTIONS\n"
           "\n"
           "   --dest=...   path to the destination folder where all pictures\n"
           "                will be stored\n"
           "   --format=... output format (0 - BMP, 1 - JPEG)\n"
           "   --help       display help message and exit\n"
           "   --no_text    convert only PDF pictures and drawing primitives\n"
           "                (lines, polygon, etc)\n"
           "   --pages=...  page numbers and/or pages ranges separated by commas.\n"
           "                For example: 1,3,5-10\n"
           "   --pswd=...   password for the source PDF document (if any)\n"
           "   --src=...    path to the source PDF document\n";
}

// What the command line gives besides the convertor's own switches.
struct agent_options {
    std::string source;
    std::string destination;
    std::string password;
};

bool parse_cmd_line(int argc, const char* const* argv, ambrot_convertor& convertor, agent_options& options)
{
    tk_trace_arguments(argc, argv);
    tk_cmdli it(argc, argv, kOptions);
    for (; it.has_more(); it.next()) {
        switch (it.get_id()) {
        case kDest:
            options.destination = it.get_value();
            break;
        case kFormat:
            tk_trace(2, "\tgot format version: %s", it.get_value());
            convertor.picture_format = static_cast<std::uint32_t>(std::atoi(it.get_value()));
            break;
        case kHelp:
            exit_with_message(usage());
        case kNoText:
            tk_trace(2, "\tconvert only PDF pictures and drawing primitives");
            convertor.graphics_only = 1;
            break;
        case kPages:
            convertor.set_page_range(it.get_value());
            break;
        case kPswd:
            options.password = it.get_value();
            break;
        case kSrc:
            options.source = it.get_value();
            break;
        default:
            break;  // a free argument, counted by the iterator
        }
    }
    return it.get_free_count() == 0;
}

void check_and_run(int argc, const char* const* argv, ambrot_convertor& convertor)
{
    agent_options options;
    if (argc < kMinArguments || argc > kMaxArguments || !parse_cmd_line(argc, argv, convertor, options))
        exit_with_message(usage());
    if (options.source.empty())
        exit_with_message("You should specify source file");
    if (options.destination.empty())
        exit_with_message("You should enter destination path");
    if (!tk_is_file_exist(options.source, kFileReadOnly))
        exit_with_message("Source file does not exist.\nPlease verify the correct file name was given.");

    // Test open with the password as the run gives it, so a document
    // protected by a user password only converts.
    pdf_open_document(options.source, options.password, options.password);

    if (!tk_is_path_exist(options.destination)) {
        std::error_code ignored;
        if (std::filesystem::exists(options.destination, ignored))
            throw tk_exception("You should enter path to store images, not a file name", 1);
        common_create_path(options.destination);
    }

    convertor.source = options.source;
    convertor.destination = options.destination;
    convertor.password = options.password;
    convertor();
}

} // namespace

int main(int argc, char** argv)
{
    ambrot_convertor convertor(amb_build::agent);
    return tk_run_agent([&] { check_and_run(argc, argv, convertor); });
}
