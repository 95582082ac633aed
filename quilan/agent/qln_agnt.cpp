// QLNAGENT: converts one PDF document into an XML document from the
// command line. The element names come from the options; the agent keeps
// no settings and writes no trace.
#include "qln_conv.h"
#include "xml_tags.h"

#include "pdf_agnt.h"
#include "tk_agent.h"
#include "tk_cmdli.h"
#include "tk_fname.h"


#include <cstdio>
#include <string>

namespace {

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 1;
// Argument counts, the program name included.
constexpr int kMinArguments = 2;
constexpr int kMaxArguments = 12;

enum option_id {
    kDest = 0,
    kHelp = 1,
    kPages = 3,
    kPswd = 4,
    kSrc = 5,
    kTagCell = 6,
    kTagColumn = 7,
    kTagLine = 8,
    kTagPar = 9,
    kTagPage = 10,
    kTagRow = 11,
    kTagTable = 12,
};

const tk_cmdli_option kOptions[] = {
    {kDest, "--dest="},          {kHelp, "--help"},           {kPages, "--pages="},       {kPswd, "--pswd="},
    {kSrc, "--src="},            {kTagCell, "--tag_cell="},   {kTagColumn, "--tag_column="},
    {kTagLine, "--tag_line="},   {kTagPar, "--tag_par="},     {kTagPage, "--tag_page="},
    {kTagRow, "--tag_row="},     {kTagTable, "--tag_table="}, {0, ""},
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

using agent_options = pdf_agent_files;

bool parse_cmd_line(int argc, const char* const* argv, quilan_convertor& convertor, agent_options& options)
{
    tk_trace_arguments(argc, argv);
    xml_tags& tags = xml_tags::get();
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
        case kPages:
            convertor.set_page_range(value);
            break;
        case kPswd:
            options.password = value;
            break;
        case kSrc:
            options.source = value;
            break;
        case kTagCell:
            tags.set_cell(value);
            break;
        case kTagColumn:
            tags.set_column(value);
            break;
        case kTagLine:
            tags.set_line(value);
            break;
        case kTagPar:
            tags.set_par(value);
            break;
        case kTagPage:
            tags.set_page(value);
            break;
        case kTagRow:
            tags.set_row(value);
            break;
        case kTagTable:
            tags.set_table(value);
            break;
        default:
            break;  // a free argument, counted by the iterator
        }
    }
    return it.get_free_count() == 0;
}

void check_and_run(int argc, const char* const* argv, quilan_convertor& convertor)
{
    agent_options options;
    if (argc < kMinArguments || argc > kMaxArguments || !parse_cmd_line(argc, argv, convertor, options))
        exit_with_message(usage());
    const std::string destination = pdf_check_agent_source(options, ".xml");
    common_check_dest(destination);

    convertor.source = options.source;
    convertor.destination = destination;
    convertor.password = options.password;
    convertor();
}

}  // namespace

int main(int argc, char** argv)
{
    quilan_convertor convertor;
    return tk_run_agent([&] { check_and_run(argc, argv, convertor); });
}
