// QLNAGENT: converts one PDF document into an XML document from the
// command line. The element names come from the options; the agent keeps
// no settings and writes no trace.
#include "qln_conv.h"
#include "xml_tags.h"

#include "pdf_agnt.h"
#include "tk_errcon.h"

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
constexpr int kMaxArguments = 12;

enum option_id {
    kTagCell = kFirstAgentOption,
    kTagColumn,
    kTagLine,
    kTagPar,
    kTagPage,
    kTagRow,
    kTagTable,
};

std::string usage()
{
    char title[32];
    std::snprintf(title, sizeof title, "QLNAGENT v%d.%d", kVersionMajor, kVersionMinor);
    return std::string(title) +
           "\n"
           "Usage: QLNAGENT.EXE OPTIONS\n"
           "\n"
           "   --dest=...       path to the destination XML file\n"
           "   --help           display this help message and exit\n"
           "   --pages=...      page numbers and/or pages ranges separated by commas.\n"
           "                    For example: 1,3,5-10\n"
           "   --pswd=...       password for the source PDF document (if any)\n"
           "   --src=...        path to the source PDF document\n"
           "   --tag_cell=...   tag for table's cells (default value is 'cell')\n"
           "   --tag_column=... tag for table's column (default value is 'column')\n"
           "   --tag_line=...   tag for text line (default value is 'line')\n"
           "   --tag_par=...    tag for paragraph (default value is 'par')\n"
           "   --tag_page=...   tag for page (default value is 'page')\n"
           "   --tag_row=...    tag for table's row (default value is 'row')\n"
           "   --tag_table=...  tag for table (default value is 'table')\n"
           "\n"
           "NOTES:\n"
           "  1) Command line parameters that contain spaces should be enclosed in\n"
           "     quotes (for example --dest=\"c:\\my documents\\my report.xml\")\n"
           "  2) It is necessary to specify XML tags only if it differs from default\n"
           "  3) You can avoid any tag specifying it as blank (for example --tag_row=)\n"
           "\n";
}

// QLNAGENT as the frame runs it: the options act on the convertor, its
// element names and the files the checks take.
pdf_agent qlnagent(quilan_convertor& convertor, pdf_agent_files& files)
{
    xml_tags& tags = convertor.tags();
    // The action that renames one element.
    const auto rename = [&tags](void (xml_tags::*set)(const std::string&)) -> tk_option_action {
        return [&tags, set](const std::string& name) { (tags.*set)(name); };
    };

    pdf_agent agent = pdf_describe_agent(usage(), kMinArguments, kMaxArguments, files, convertor,
                                         {
                                             {kTagCell, "--tag_cell=", rename(&xml_tags::set_cell)},
                                             {kTagColumn, "--tag_column=", rename(&xml_tags::set_column)},
                                             {kTagLine, "--tag_line=", rename(&xml_tags::set_line)},
                                             {kTagPar, "--tag_par=", rename(&xml_tags::set_par)},
                                             {kTagPage, "--tag_page=", rename(&xml_tags::set_page)},
                                             {kTagRow, "--tag_row=", rename(&xml_tags::set_row)},
                                             {kTagTable, "--tag_table=", rename(&xml_tags::set_table)},
                                         });
    agent.checks.default_extension = ".xml";
    agent.checks.check_destination = pdf_agent_check_file;
    return agent;
}

}  // namespace

int main(int argc, char** argv)
{
    quilan_convertor convertor;
    pdf_agent_files files;
    tk_console_reporter console;
    return pdf_run_agent(argc, argv, qlnagent(convertor, files), files, convertor, console);
}
