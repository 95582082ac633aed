// VNLAGENT: converts one PDF document into a spreadsheet workbook from the
// command line. The agent keeps no settings and writes no trace.
#include "vnl_conv.h"

#include "pdf_agnt.h"
#include "tk_agent.h"
#include "tk_cmdli.h"
#include "tk_fname.h"
#include "tk_trace.h"


#include <cstdio>
#include <string>

namespace {

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 1;
// Argument counts, the program name included.
constexpr int kMinArguments = 2;
constexpr int kMaxArguments = 6;

enum option_id {
    kDest = 0,
    kHelp = 1,
    kNoGraph = 2,
    kPages = 3,
    kPswd = 4,
    kSrc = 5,
};

const tk_cmdli_option kOptions[] = {
    {kDest, "--dest="}, {kHelp, "--help"}, {kNoGraph, "--no_graph"}, {kPages, "--pages="},
    {kPswd, "--pswd="}, {kSrc, "--src="},  {0, ""},
};

std::string usage()
{
    char title[32];
    std::snprintf(title, sizeof title, "VNLAGENT v%d.%d", kVersionMajor, kVersionMinor);
    return std::string(title) +
           "\n"
           "Usage: VNLAGENT.EXE OPTIONS\n"
           "\n"
           "   --dest=...   path to the destination MS Excel document\n"
           "   --help       display this help message and exit\n"
           "   --no_graph   don't recognize graphical tables\n"
           "   --pages=...  page numbers and/or pages ranges separated by commas.\n"
           "                For example: 1,3,5-10\n"
           "   --pswd=...   password for the source PDF document (if any)\n"
           "   --src=...    path to the source PDF document\n"
           "\n"
           "NOTE: command line parameters that contain spaces should be enclosed in\n"
           "quotes (for example --dest=\"c:\\my documents\\my report.xls\")";
}

using agent_options = pdf_agent_files;

bool parse_cmd_line(int argc, const char* const* argv, vornel_convertor& convertor, agent_options& options)
{
    tk_trace_arguments(argc, argv);
    tk_cmdli it(argc, argv, kOptions);
    for (; it.has_more(); it.next()) {
        const std::string value = it.get_value() != nullptr ? it.get_value() : "";
        switch (it.get_id()) {
        case kDest:
            options.destination = value;
            break;
        case kHelp:
            exit_with_message(usage());
            break;
        case kNoGraph:
            tk_trace(2, "Turn off processing graphics");
            convertor.set_graph_tables(false);
            break;
        case kPages:
            convertor.set_page_range(value);
            break;
        case kPswd:
            options.password = value;
            break;
        case kSrc:
            options.source = value;
            break;
        default:
            break;  // a free argument, counted by the iterator
        }
    }
    return it.get_free_count() == 0;
}

void check_and_run(int argc, const char* const* argv, vornel_convertor& convertor)
{
    agent_options options;
    if (argc < kMinArguments || argc > kMaxArguments || !parse_cmd_line(argc, argv, convertor, options))
        exit_with_message(usage());
    const std::string destination = pdf_check_agent_source(options, ".xls");
    common_check_dest(destination);

    convertor.source = options.source;
    convertor.destination = destination;
    convertor.password = options.password;
    convertor();
}

}  // namespace

int main(int argc, char** argv)
{
    vornel_convertor convertor;
    return tk_run_agent([&] { check_and_run(argc, argv, convertor); });
}
