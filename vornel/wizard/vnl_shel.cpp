/*
 * Builds the wizard description for the workbook converter: its title and version, the .xls
 * destination, the texts on the wizard pages, and one settings check box tied to the convertor's
 * graph-tables switch through add, load and store callbacks.
 */
#include "vnl_shel.h"

#include "g_pages.h"

namespace {

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 1;

} // namespace

vornel_wizard::vornel_wizard(const std::string& help_folder)
{
    describe_convertor(description, convertor);
    description.title_format = "Vornel %d.%d %s";
    // These two numbers fill the two %d fields of title_format.
    description.version_major = kVersionMajor;
    description.version_minor = kVersionMinor;

    description.dest_label = "MS &Excel document name:";
    description.dest_extension = "xls";
    description.dest_filter = "MS Excel Documents (*.xls);;All Files (*)";

    description.settings.add = [](settings_page& page, QVBoxLayout* area) {
        page.add_check_box(area, kGraphTables, "&Recognize graphical tables");
    };
    // The load and store callbacks capture this, so they reach the convertor member that is part
    // of the same wizard object.
    description.settings.load = [this](settings_page& page) {
        page.set_checked(kGraphTables, convertor.graph_tables());
    };
    description.settings.store = [this](settings_page& page) {
        convertor.set_graph_tables(page.checked(kGraphTables));
    };

    description.welcome_title = "Welcome to the Vornel\nConversion Wizard\n";
    description.welcome_text =
        "This wizard helps you convert Adobe PDF document into\nMS Excel format. Click 'Next' to continue.";
    description.progress_text = "converting your PDF document into MS Excel format.";
    description.finish_text = "MS Excel format successfully.";
    description.viewer_text = "with default MS Excel viewer installed on your system.";
    description.help_folder = help_folder;
}
