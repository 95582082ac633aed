// DVKAGENT: converts one PDF document into an RTF document from the
// command line. The only program that creates the trace logger, which it
// leaves disabled: no run writes a trace file.
#include "dvk_conv.h"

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

// These two numbers only build the usage title: with 3 and 5 it reads "DVKAGENT v3.5".
constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 5;
// Argument counts, the program name included.
constexpr int kMinArguments = 2;
// Both limits count the program name, so at most seven switches and values follow it;
// pdf_describe_agent receives the range with the usage text.
constexpr int kMaxArguments = 8;
// The logger's threshold, and its threshold in silent mode.
constexpr int kTraceThreshold = 3;
// Silent mode lowers the logger's threshold from 3 to 1.
constexpr int kSilentTraceThreshold = 1;

// The switch identifiers are numbered upward from kFirstAgentOption in the order written; each
// pairs with one spelling in dvkagent.
enum option_id { kNoCrlf = kFirstAgentOption, kNoGraph, kTextFlow, kExactLayout, kSilent, kTables };

std::string usage()
{
    char title[32];
    // The 32-byte buffer holds the title easily; snprintf truncates rather than overruns if the
    // numbers ever grow.
    std::snprintf(title, sizeof title, "DVKAGENT v%d.%d", kVersionMajor, kVersionMinor);
    return std::string(title) +
           "\n"
           "Usage: DVKAGENT.EXE OPTIONS\n"
           "\n"
           "   --dest=...   path to the destination MS Word document\n"
           "   --help       display this help message and exit\n"
           "   --no_crlf    never insert line breaks inside a paragraph\n"
           "   --no_graph   don't convert graphics\n"
           "   --mode=...   how to generate the resulting document (1 - preserve\n"
           "                the original layout, 2 - preserve text flow)\n"
           "   --pages=...  page numbers and/or pages ranges separated by commas.\n"
           "                For example: 1,3,5-10\n"
           "   --pswd=...   password for the source PDF document (if any)\n"
           "   --src=...    path to the source PDF document\n"
           "   --tab        recognize tables\n"
           "\n"
           "NOTES:\n"
           "   1) The default mode is 'preserve text flow'. You can change it \n"
           "      using '--mode=1' parameter\n"
           "   2) Command line parameters that contain spaces should be enclosed in\n"
           "      quotes (for example --dest=\"c:\\my documents\\my report.doc\")";
}

// DVKAGENT as the frame runs it: the switches set the convertor's
// settings; the destination defaults to the source's name with ".doc".
pdf_agent dvkagent(dorvik_convertor& convertor, pdf_agent_files& files, tk_logger& logger)
{
    // A switch that traces what it turns on, then does it.
    const auto turn_on = [](const char* trace, int level, auto effect) -> tk_option_action {
        // trace, level and effect are copied into the returned action, so it stays valid after
        // turn_on returns; the effects themselves hold the convertor and logger by reference.
        return [trace, level, effect](const std::string&) {
            tk_trace(level, "%s", trace);
            effect();
        };
    };
    pdf_agent agent = pdf_describe_agent(
        usage(), kMinArguments, kMaxArguments, files, convertor,
        {
            {kNoCrlf, "--no_crlf",
             turn_on("never insert line breaks inside a paragraph is ON", 2,
                     [&convertor] { convertor.no_crlf_mode = true; })},
            {kNoGraph, "--no_graph",
             turn_on("Turn off processing graphics", 2, [&convertor] { convertor.convert_graphics = false; })},
            {kTextFlow, "--mode=2", turn_on("Text framed is OFF", 2,
                                            [&convertor] {
                                                // Each mode switch sets both flags, so whichever of
                                                // --mode=1 and --mode=2 comes later on the command
                                                // line decides the arrangement.
                                                convertor.noframe_mode = true;
                                                convertor.physLayout_mode = false;
                                            })},
            {kExactLayout, "--mode=1", turn_on("Physical document structure is ON", 2,
                                               [&convertor] {
                                                   convertor.physLayout_mode = true;
                                                   convertor.noframe_mode = false;
                                               })},
            {kSilent, "--silent", turn_on("parse_cmd_line - silent mode is ON", 1,
                                          [&convertor, &logger] {
                                              // The switch's own trace, at level 1, is written
                                              // before the threshold drops to 1, since turn_on
                                              // traces first and runs the effect after.
                                              convertor.set_silent(1);
                                              logger.set_threshold(kSilentTraceThreshold);
                                          })},
            {kTables, "--tab", turn_on("Tables creation is ON", 2, [&convertor] { convertor.tables_mode = true; })},
        });
    // A destination left off takes the source's name with this extension, and pdf_agent_check_file
    // then checks the path.
    agent.checks.default_extension = ".doc";
    agent.checks.check_destination = pdf_agent_check_file;
    return agent;
}

}  // namespace

int main(int argc, char** argv)
{
    // The logger lives for the whole run; only --silent changes its threshold.
    tk_logger logger(nullptr, false, kTraceThreshold, false);
    dorvik_convertor convertor;
    pdf_agent_files files;
    tk_console_reporter console;
    // The agent's actions refer to convertor and logger, which stay alive until pdf_run_agent
    // returns and main ends.
    return pdf_run_agent(argc, argv, dvkagent(convertor, files, logger), files, convertor, console);
}
