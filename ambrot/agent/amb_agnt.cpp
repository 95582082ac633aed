// AMBAGENT: renders the pages of one PDF document into picture files in a
// destination folder, from the command line.
#include "amb_conv.h"
#include "pdf_agnt.h"
#include "tk_errcon.h"
#include "tk_trace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using pdfr::kFirstAgentOption;
using pdfr::pdf_agent;
using pdfr::pdf_agent_files;
using pdfr::pdf_agent_make_folder;
using pdfr::pdf_describe_agent;
using pdfr::pdf_run_agent;

namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 1;
// Argument counts, the program name included.
constexpr int kMinArguments = 2;
constexpr int kMaxArguments = 7;

enum option_id { kFormat = kFirstAgentOption, kNoText };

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

// AMBAGENT as the frame runs it. The destination is a folder: it must be
// given (checked before the source is looked for) and is created when
// missing, after the test open.
pdf_agent ambagent(ambrot_convertor& convertor, pdf_agent_files& files)
{
    pdf_agent agent = pdf_describe_agent(
        usage(), kMinArguments, kMaxArguments, files, convertor,
        {
            {kFormat, "--format=",
             [&convertor](const std::string& format) {
                 tk_trace(2, "\tgot format version: %s", format.c_str());
                 convertor.picture_format = static_cast<std::uint32_t>(std::atoi(format.c_str()));
             }},
            {kNoText, "--no_text",
             [&convertor](const std::string&) {
                 tk_trace(2, "\tconvert only PDF pictures and drawing primitives");
                 convertor.graphics_only = 1;
             }},
        });
    agent.checks.before_source_lookup = [](const pdf_agent_files& f) {
        if (f.destination.empty())
            exit_with_message("You should enter destination path");
    };
    agent.checks.check_destination = [](pdf_agent_files& f) {
        pdf_agent_make_folder(f, "You should enter path to store images, not a file name");
    };
    return agent;
}

} // namespace

int main(int argc, char** argv)
{
    ambrot_convertor convertor(amb_build::agent);
    pdf_agent_files files;
    tk_console_reporter console;
    return pdf_run_agent(argc, argv, ambagent(convertor, files), files, convertor, console);
}
