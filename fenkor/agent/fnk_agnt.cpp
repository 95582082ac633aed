// FNKAGENT: converts one PDF document into a plain-text file laid out as on
// the page, from the command line. Its settings are the text wizard's: the
// convertor loads them at its start and stores the agent's at its end,
// unless the agent failed.
#include "fnk_conv.h"
#include "pdf_agnt.h"
#include "tk_errcon.h"
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_utils.h"

#include <cstdio>
#include <string>

using pdfr::pdf_agent;
using pdfr::pdf_agent_files;
using pdfr::pdf_describe_agent;
using pdfr::pdf_destination_cause;
using pdfr::pdf_run_agent;

namespace {

constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 3;
// Argument counts, the program name included.
constexpr int kMinArguments = 2;
constexpr int kMaxArguments = 4;

std::string usage()
{
    char title[32];
    std::snprintf(title, sizeof title, "FNKAGENT v%d.%d", kVersionMajor, kVersionMinor);
    return std::string(title) +
           "\n"
           "Usage: FNKAGENT.EXE OPTIONS\n"
           "\n"
           "   --src=...   path to the source PDF document\n"
           "   --dest=...  path to the destination ASCII text file\n"
           "   --pages=... page numbers and/or pages ranges separated by commas.\n"
           "               For example: 1,3,5-10\n"
           "   --pswd=...  password for the source PDF document (if any)\n";
}

// The destination checks of the text agent, on the destination the run
// will write.
void check_destination(const pdf_agent_files& files)
{
    const std::string& destination = files.destination;
    // Errors of the destination, as every agent reports them.
    if (tk_is_file_exist(destination, kFileReadOnly) && !tk_is_file_exist(destination, kFileReadWrite))
        throw tk_exception("Destination name specifies an existing read-only file.\n" +
                               pdf_destination_cause(destination),
                           1);
    if (!tk_is_path_exist(tk_fname(destination).get_folder()))
        throw tk_exception("Destination path does not exist.\nPlease verify the correct path was given.\n" +
                               pdf_destination_cause(destination),
                           1);
}

// FNKAGENT as the frame runs it. There is no help option: "--help" is a
// free argument like any other.
pdf_agent fnkagent(fenkor_convertor& convertor, pdf_agent_files& files)
{
    pdf_agent agent = pdf_describe_agent(usage(), kMinArguments, kMaxArguments, files, convertor, {}, false);
    agent.checks.default_extension = ".txt";
    agent.checks.check_destination = check_destination;
    return agent;
}

} // namespace

int main(int argc, char** argv)
{
    fenkor_convertor convertor;
    pdf_agent_files files;
    tk_console_reporter console;
    const int status = pdf_run_agent(argc, argv, fnkagent(convertor, files), files, convertor, console);
    // A failed process leaves the settings of the last good run.
    if (status != 0)
        convertor.set_store_on_exit(false);
    return status;
}
