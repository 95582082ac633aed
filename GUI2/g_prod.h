// wizard_description: what a product wizard tells the framework about
// itself. The framework's pages read the product's settings from the
// convertor and write them back only through these members.
//
//   struct my_wizard : wizard_product {
//       my_convertor convertor{true};        // loads the settings
//       my_wizard()
//       {
//           describe_convertor(description, convertor);
//           description.title_format = "Vornel %d.%d %s";
//           ...
//       }
//   };
//   int main(int argc, char** argv)
//   {
//       return wizard_main(argc, argv, [] { return std::make_unique<my_wizard>(); });
//   }
//
// Only the first block (title, convertor, password, open on exit) must be
// filled; everything else has the spreadsheet wizard's shape by default.
#pragma once

#include "tk_fname.h"

#include <functional>
#include <memory>
#include <string>

class QVBoxLayout;
class settings_page;
class wizard_window;
namespace pdfr {
class convertor_pages;
class tk_converter;
}  // namespace pdfr

// The ids of the page-range controls: "&All", "&Pages:" and the edit.
struct page_range_ids {
    int all = 1329;
    int pages = 1330;
    int edit = 1003;
};

// The product's own controls on the settings page, below the page range.
struct settings_hooks {
    // Adds the controls (object names "c<id>"; settings_page has helpers).
    std::function<void(settings_page& page, QVBoxLayout* area)> add;
    // Fills them from the convertor; on every entry into the page.
    std::function<void(settings_page& page)> load;
    // Copies them into the convertor on Next and Back, before the page
    // range; a tk_exception keeps the page with its message.
    std::function<void(settings_page& page)> store;
};

struct wizard_description {
    // ---- The product -------------------------------------------------
    // "Vornel %d.%d %s": filled with the two version numbers and the empty
    // text.
    std::string title_format;
    int version_major = 0;
    int version_minor = 0;

    // The convertor the progress page runs; it outlives the window. The
    // pages read and write its source, destination, page list (range text,
    // counters), open-on-exit switch and live password (read when the
    // files page is entered, written on Next and Back, empty while "Use
    // password" is unchecked; the framework never stores or traces it).
    pdfr::tk_converter* convertor = nullptr;

    // ---- Files page --------------------------------------------------
    std::string source_label = "&PDF document name:";
    std::string dest_label = "&Destination file name:";  // "MS &Excel document name:"
    std::string dest_extension;                          // "xls"; the save chooser's default
    std::string dest_filter;                             // "MS Excel Documents (*.xls);;All Files (*)"
    // How a destination is proposed from the source: the old destination's
    // folder, else (first generation) the source's.
    dest_generation proposal = dest_generation::first;
    // Replaces the proposal: the new destination text for the old one and
    // the source path; the empty text leaves the field alone.
    std::function<std::string(const std::string& old_dest, const std::string& source)> make_dest;
    // The destination is a folder (pictures, HTML pages): a folder chooser,
    // no overwrite question, and check_dest decides.
    bool dest_is_folder = false;
    // Replaces the destination checks after the document opened (throws a
    // tk_exception to refuse). The file default: not the source, then the
    // toolkit's destination checks, then the overwrite question.
    std::function<void(const std::string& destination, const std::string& source)> check_dest;
    // The destination the run writes for the typed one ("notes" gives
    // "notes.txt"): settled after the document opened, before the
    // destination checks, and shown in the field. Unset: the typed one.
    std::function<std::string(const std::string& typed)> settle_dest;
    // The message of Next without a destination.
    std::string no_dest_message = "You should enter destination file name";

    // ---- Settings page -------------------------------------------------
    bool has_settings = true;
    page_range_ids range_ids;
    settings_hooks settings;

    // ---- Texts and help ------------------------------------------------
    std::string welcome_title;  // "Welcome to the Vornel\nConversion Wizard\n"
    std::string welcome_text;   // the lines beside the watermark
    std::string files_text =
        "Enter source and destination file names. Click 'Browse' to find files\nthrough directory tree.";
    std::string progress_text;  // "converting your PDF document into MS Excel format."
    std::string finish_text;    // "MS Excel format successfully."
    std::string viewer_text;    // "with default MS Excel viewer installed on your system."
    int welcome_help_topic = 0; // 0: Help does nothing on the welcome page
    // The help folder; empty: "<program>_help" beside the program.
    std::string help_folder;

    // ---- Headers -----------------------------------------------------------
    // The header titles of the files and progress pages.
    std::string files_step = "Step 1 of 3";
    std::string progress_step = "Step 3 of 3";

    // ---- Completion ------------------------------------------------------
    int completion_page_id = 106;
    // What Finish opens when "Open on exit" is checked; default: the
    // destination.
    std::function<std::string()> open_target;
    // Replaces the page set (welcome, files, settings, progress,
    // completion): the text wizard's files page and completion page 126.
    std::function<void(wizard_window& window)> add_pages;

    // ---- Internal errors ---------------------------------------------------
    // The source name and lines the shared pages give their internal errors
    // in the bug report: a proposal asked for without a source, and the
    // completion page's check box refused by the platform.
    std::string shell_source = "vnl_shel";
    int no_source_line = 179;
    int open_on_exit_line = 428;
};

// Sets the convertor the pages read and write.
void describe_convertor(wizard_description& description, pdfr::tk_converter& convertor);

// What a product hands the entry point: its convertor (constructed first,
// so it loads its settings; destroyed after the window, so it stores them)
// and its description.
class wizard_product {
public:
    virtual ~wizard_product() = default;
    wizard_description description;
};

// The title from the description: "%d", "%d" and "%s" in the format are
// replaced in order by the major number, the minor number and the empty
// text ("Vornel %d.%d %s" gives "Vornel 2.1 ").
std::string wizard_title(const wizard_description& description);
