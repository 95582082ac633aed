// FNKAGENT: converts one PDF document into a plain-text file laid out as on
// the page, from the command line. Its settings are the text wizard's: the
// convertor loads them at its start and stores the agent's at its end.
#include "fnk_conv.h"
#include "pdf_agnt.h"
#include "tk_agent.h"
#include "tk_cmdli.h"
#include "tk_fname.h"
#include "tk_trace.h"
#include "tk_utils.h"


#include <cstdio>
#include <string>

namespace {

constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 3;
// Argument counts, the program name included.
constexpr int kMinArguments = 2;
constexpr int kMaxArguments = 4;

enum option_id { kSrc = 0, kDest, kPages, kPswd };

const tk_cmdli_option kOptions[] = {
    {kSrc, "--src="}, {kDest, "--dest="}, {kPages, "--pages="}, {kPswd, "--pswd="}, {0, ""},
};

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

using agent_options = pdf_agent_files;

bool parse_cmd_line(int argc, const char* const* argv, fenkor_convertor& convertor, agent_options& options)
{
    tk_trace_arguments(argc, argv);
    tk_cmdli it(argc, argv, kOptions);
    for (; it.has_more(); it.next()) {
        switch (it.get_id()) {
        case kSrc:
            options.source = it.get_value();
            break;
        case kDest:
            options.destination = it.get_value();
            break;
        case kPages:
            convertor.set_page_range(it.get_value());
            break;
        case kPswd:
            options.password = it.get_value();
            break;
        default:
            break;  // a free argument, counted by the iterator
        }
    }
    return it.get_free_count() == 0;
}

void check_and_run(int argc, const char* const* argv, fenkor_convertor& convertor)
{
    agent_options options;
    if (argc < kMinArguments || argc > kMaxArguments || !parse_cmd_line(argc, argv, convertor, options))
        exit_with_message(usage());
    const std::string destination = pdf_check_agent_source(options, ".txt");
    // The checks look at the destination the run will write.
    if (tk_is_file_exist(destination, kFileReadOnly) && !tk_is_file_exist(destination, kFileReadWrite))
        exit_with_message("Destination name specifies an existing read-only file.");
    if (!tk_is_path_exist(tk_fname(destination).get_folder()))
        exit_with_message("Destination path does not exist.\nPlease verify the correct path was given.");

    convertor.source = options.source;
    convertor.destination = destination;
    convertor.password = options.password;
    convertor();
}

} // namespace

int main(int argc, char** argv)
{
    fenkor_convertor convertor;
    return tk_run_agent([&] { check_and_run(argc, argv, convertor); });
}
