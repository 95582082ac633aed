// SLKAGENT: converts one PDF document into HTML files in a destination
// folder, from the command line.
#include "slk_conv.h"

#include "pdf_agnt.h"
#include "tk_errcon.h"
#include "tk_errh.h"
#include "tk_fname.h"
#include "tk_trace.h"

#include <cstdio>
#include <string>

using pdfr::kFirstAgentOption;
using pdfr::pdf_agent;
using pdfr::pdf_agent_files;
using pdfr::pdf_agent_make_folder;
using pdfr::pdf_describe_agent;
using pdfr::pdf_run_agent;

namespace {

constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 3;
// Argument counts, the program name included.
constexpr int kMinArguments = 2;
constexpr int kMaxArguments = 7;

const char kNoSource[] = "You must specify the source file";
const char kNoDestination[] = "You must specify the destination path";
const char kDestinationIsFile[] = "You must enter path to the resulting HTML files, not a file name";

enum option_id { kNoGraph = kFirstAgentOption, kNoPict, kSingle };

std::string usage()
{
    char title[32];
    std::snprintf(title, sizeof title, "SLKAGENT v%d.%d", kVersionMajor, kVersionMinor);
    return std::string(title) +
           "\n"
           "Usage: SLKAGENT.EXE OPTIONS\n"
           "\n"
           "   --dest=...   path to the destination HTML document\n"
           "   --help       display this help message and exit\n"
           "   --no_graph   don't convert PDF drawing (lines, polygon, etc)\n"
           "   --no_pict    don't convert pictures\n"
           "   --pages=...  page numbers and/or pages ranges separated by commas.\n"
           "                For example: 1,3,5-10\n"
           "   --pswd=...   password for the source PDF document (if any)\n"
           "   --single     convert PDF file into a single HTML file\n"
           "   --src=...    path to the source PDF document\n";
}

// SLKAGENT as the frame runs it. The destination is a folder: it must be
// given (checked after the test open) and is created when missing; the
// source goes to the run as an absolute path; a tk_exception that reaches
// the entry point is an error like every agent's ("Error:" on standard
// output).
pdf_agent slkagent(selkin::selkin_convertor& convertor, pdf_agent_files& files)
{
    selkin::slk_settings& settings = convertor.settings;
    pdf_agent agent = pdf_describe_agent(usage(), kMinArguments, kMaxArguments, files, convertor,
                                         {
                                             {kNoGraph, "--no_graph",
                                              [&settings](const std::string&) {
                                                  tk_trace(2, "Turn drawing primitives OFF");
                                                  settings.convert_graphics = false;
                                              }},
                                             {kNoPict, "--no_pict",
                                              [&settings](const std::string&) {
                                                  tk_trace(2, "Turn pictures OFF");
                                                  settings.convert_pictures = false;
                                              }},
                                             {kSingle, "--single",
                                              [&settings](const std::string&) {
                                                  tk_trace(2, "Convert in single .html file");
                                                  settings.single_html = true;
                                              }},
                                         });
    agent.checks.no_source = kNoSource;
    agent.checks.check_destination = [](pdf_agent_files& f) {
        if (f.destination.empty())
            exit_with_message(kNoDestination);
        pdf_agent_make_folder(f, kDestinationIsFile);
        f.source = tk_fname(f.source).get_path();
    };
    return agent;
}

}  // namespace

int main(int argc, char** argv)
{
    selkin::selkin_convertor convertor(selkin::slk_build::agent);
    pdf_agent_files files;
    tk_console_reporter console;
    return pdf_run_agent(argc, argv, slkagent(convertor, files), files, convertor, console);
}
