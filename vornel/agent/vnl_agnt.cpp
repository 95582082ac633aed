// VNLAGENT: converts one PDF document into a spreadsheet workbook from the
// command line. The agent keeps no settings and writes no trace.
#include "vnl_conv.h"

#include "pdf_agnt.h"
#include "tk_errcon.h"
#include "tk_trace.h"

#include <cstdio>
#include <string>

using pdfr::kFirstAgentOption;
using pdfr::pdf_agent;
using pdfr::pdf_agent_check_file;
using pdfr::pdf_agent_files;
using pdfr::pdf_describe_agent;
using pdfr::pdf_run_agent;

namespace {

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 1;
// Argument counts, the program name included.
constexpr int kMinArguments = 2;
constexpr int kMaxArguments = 6;

enum option_id { kNoGraph = kFirstAgentOption };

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

// VNLAGENT as the frame runs it: the options act on the convertor and on
// the files the checks take.
pdf_agent vnlagent(vornel_convertor& convertor, pdf_agent_files& files)
{
    pdf_agent agent = pdf_describe_agent(usage(), kMinArguments, kMaxArguments, files, convertor,
                                         {{kNoGraph, "--no_graph", [&convertor](const std::string&) {
                                               tk_trace(2, "Turn off processing graphics");
                                               convertor.set_graph_tables(false);
                                           }}});
    agent.checks.default_extension = ".xls";
    agent.checks.check_destination = pdf_agent_check_file;
    return agent;
}

}  // namespace

int main(int argc, char** argv)
{
    vornel_convertor convertor;
    pdf_agent_files files;
    tk_console_reporter console;
    return pdf_run_agent(argc, argv, vnlagent(convertor, files), files, convertor, console);
}
