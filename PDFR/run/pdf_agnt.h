// The frame of the PDF agents' entry points, over the toolkit's
// (tk_agent.h): what they check before a conversion, and the run.
//
// The checks, in this order:
//   1. a source was given                      fatal message (no_source)
//   2. the agent's own early check             before_source_lookup
//   3. the source can be read                  fatal message
//   4. the document opens with the password    the library's tk_exception
//      (as owner and as user password, none when empty, as the runs give it)
//   4b. a page list names a page of the document tk_exception (level 1)
//      (nothing is written, no folder made, for a list beyond its end)
//   5. the destination: the one given, or the source's path with the
//      product's extension when the product has a default
//   6. the destination is not the source       the run's tk_exception
//      document (by identity: a link or another spelling of its path)
//   7. the agent's checks of the destination   check_destination
// Then the source, destination and password go to the convertor, whose run
// reports its own failures through the error handler.
//
// An agent describes itself and hands its objects to the frame:
//
//   int main(int argc, char** argv)
//   {
//       product_convertor convertor;
//       pdf_agent_files files;
//       tk_console_reporter console;
//       return pdf_run_agent(argc, argv, describe(convertor, files), files, convertor, console);
//   }
//
// where describe() fills a pdf_agent: the usage text, the argument counts,
// the option rows (acting on the convertor and on files) and the checks.
#pragma once

#include "tk_agent.h"
#include "tk_conv.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pdfr {

// What the options give besides the convertor's own settings.
struct pdf_agent_files {
    std::string source;
    std::string destination;
    std::string password;
    // The folder levels the agent made for its destination, the highest
    // first: a run that does not succeed removes those left empty.
    std::vector<std::string> created_folders;
};

extern const char kNoSourceGiven[];
extern const char kSourceNotFound[];

struct pdf_agent_checks {
    // The extension of the default destination beside the source (".xls");
    // none: the destination stays as given, for the agent's checks.
    const char* default_extension = nullptr;
    const char* no_source = kNoSourceGiven;
    // Once a source is given, before it is looked for on disk (a
    // destination that must be given, say).
    std::function<void(const pdf_agent_files& files)> before_source_lookup;
    // On the destination the run will write; it may still change what the
    // run is given (an absolute source, say).
    std::function<void(pdf_agent_files& files)> check_destination;
};

// Steps 1 to 7 above; refusals end the agent through exit_with_message or
// a tk_exception.
void pdf_check_agent_files(pdf_agent_files& files, const pdf_agent_checks& checks, const convertor_pages& pages);

// A page list (not empty) whose every item starts beyond the document's
// page_count pages throws tk_exception kNoPageConverted (level 1).
void pdf_check_page_list(const convertor_pages& pages, int page_count);

// The destination check of the agents that write one file
// (common_check_dest): a folder, a read-only file or a missing folder throws
// tk_exception (level 1).
// The message names the destination (or its missing folder) and the
// system's cause.
void pdf_agent_check_file(const pdf_agent_files& files);
// "file: cause" for a destination that may not be written: a folder, a
// file without write permission, a missing folder.
std::string pdf_destination_cause(const std::string& destination);

// A destination folder of the picture and page-set agents: an existing
// folder passes; a file of that name throws tk_exception (level 1) with
// names_a_file; otherwise the folder is created level by level, and the
// levels made are added to files.created_folders. A level that cannot be
// made throws "level: cause".
void pdf_agent_make_folder(pdf_agent_files& files, const char* names_a_file);

// Removes the folders made for a run that did not succeed, the deepest
// first, each only when it is empty; never throws.
void pdf_remove_created_folders(const std::vector<std::string>& folders) noexcept;

// The action of a "--pages=" option: the convertor's page list at once
// (an invalid range throws out of the command line).
template <class Convertor>
tk_option_action pdf_page_range_action(Convertor& convertor)
{
    return [&convertor](const std::string& pages) { convertor.set_page_range(pages); };
}

// Everything an agent's entry point is made of, but its objects.
struct pdf_agent {
    tk_agent_command_line command_line;
    pdf_agent_checks checks;
    tk_agent_exceptions exceptions = tk_agent_exceptions::by_level;
};

// Ids of the options every PDF agent has; an agent's own options take ids
// from kFirstAgentOption on.
enum pdf_agent_option_id {
    kOptionSource = 1,
    kOptionDestination,
    kOptionPassword,
    kOptionPages,
    kOptionHelp,
    kFirstAgentOption,
};

// A PDF agent of the usage text and argument counts whose options are
// those every PDF agent has ("--src=", "--dest=", "--pswd=", "--pages=",
// and "--help" unless with_help is false), then the agent's own.
template <class Convertor>
pdf_agent pdf_describe_agent(const std::string& usage, int min_arguments, int max_arguments, pdf_agent_files& files,
                             Convertor& convertor, std::vector<tk_agent_option> own, bool with_help = true)
{
    pdf_agent agent;
    tk_agent_command_line& line = agent.command_line;
    line.usage = usage;
    line.min_arguments = min_arguments;
    line.max_arguments = max_arguments;
    line.options = {
        {kOptionSource, "--src=", tk_store_value(files.source)},
        {kOptionDestination, "--dest=", tk_store_value(files.destination)},
        {kOptionPassword, "--pswd=", tk_store_value(files.password)},
        {kOptionPages, "--pages=", pdf_page_range_action(convertor)},
    };
    if (with_help)
        line.options.push_back({kOptionHelp, "--help", tk_show_usage(usage)});
    for (tk_agent_option& option : own)
        line.options.push_back(std::move(option));
    return agent;
}

// The entry point's body under tk_run_agent: the command line (whose
// options fill files), the checks, then the convertor's run on this
// thread. Returns the status for main.
template <class Convertor>
int pdf_run_agent(int argc, const char* const* argv, const pdf_agent& agent, pdf_agent_files& files,
                  Convertor& convertor, tk_reporter& reporter)
{
    return tk_run_agent(
        reporter,
        [&] {
            // However the run ends but in success, folders made for it and
            // left empty go again.
            struct created_folders_taken_back {
                const pdf_agent_files& files;
                const Convertor& convertor;
                ~created_folders_taken_back()
                {
                    if (convertor.outcome() != run_outcome::succeeded)
                        pdf_remove_created_folders(files.created_folders);
                }
            } taken_back{files, convertor};
            tk_read_agent_command_line(argc, argv, agent.command_line);
            pdf_check_agent_files(files, agent.checks, convertor.pages());
            convertor.source = files.source;
            convertor.destination = files.destination;
            convertor.password = files.password;
            convertor();
        },
        agent.exceptions);
}

}  // namespace pdfr
