#include "slk_shel.h"

#include "g_folder.h"
#include "g_pages.h"

#include "tk_fname.h"
#include "tk_trace.h"

#include <exception>
#include <filesystem>

using pdfr::run_outcome;

namespace selkin {

namespace fs = std::filesystem;

namespace {

constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 3;

// The settings page's own controls.
constexpr int kSingleHtml = 1204;
constexpr int kDrawings = 1202;
constexpr int kPictures = 1203;

const char kNotAFolder[] = "You should enter path to the resulting HTML files, not a file name";
const char kCannotCreate[] =
    "Cannot create the destination folder.\nPlease verify the correct path was given.";
const char kCannotWrite[] =
    "Cannot write to the destination folder.\nMake sure you have full access to the destination directory.";

}  // namespace

// A folder that cannot be made is only traced; the run goes on and fails
// where it writes. The convertor puts a new set in place only at the end
// of a run that succeeded and removes its temporary files otherwise, so a
// run that does not succeed has put nothing in place: taking it back
// removes only the levels it created, when empty. Whatever the folder
// holds stays, the files something else added during the run included.
void slk_wizard_convertor::operator()()
{
    const dest_folder_run run(destination);
    try {
        run.create_levels();
    } catch (const std::exception& e) {
        tk_trace(1, "Cannot create folder %s: %s", destination.c_str(), e.what());
    }
    selkin_convertor::operator()();
    if (outcome() != run_outcome::succeeded)
        run.take_back();
}

void slk_check_folder(const std::string& destination)
{
    check_dest_folder(destination, {kNotAFolder, kCannotCreate, kCannotWrite});
}

std::string slk_propose_folder(const std::string& old_dest, const std::string& source)
{
    tk_trace(2, "sel_file_page::begin_edit_dest(%s)", source.c_str());
    if (!old_dest.empty())
        return {};
    tk_fname path(source);
    path.set_ext({});
    return path.get_path();
}

slk_wizard::slk_wizard()
{
    describe_convertor(description, convertor);
    description.title_format = "Selkin %d.%d %s";
    description.shell_source = "slk_shel";
    description.no_source_line = 222;
    description.open_on_exit_line = 470;
    description.version_major = kVersionMajor;
    description.version_minor = kVersionMinor;

    description.dest_label = "Path to resulting &HTML files:";
    description.dest_is_folder = true;
    description.no_dest_message = "You should enter destination path";
    description.make_dest = slk_propose_folder;
    // Runs on the GUI thread after the test open: the check and the run get
    // full, normalised paths, so nothing depends on the process's current
    // folder while it works.
    description.check_dest = [this](const std::string& destination, const std::string& source) {
        const std::string folder = fs::absolute(fs::path(destination)).lexically_normal().string();
        slk_check_folder(folder);
        convertor.source = fs::absolute(fs::path(source)).lexically_normal().string();
        convertor.destination = folder;
    };

    description.range_ids = page_range_ids{1331, 1332, 1003};
    description.settings.add = [](settings_page& page, QVBoxLayout* area) {
        page.add_check_box(area, kSingleHtml, "Single &HTML file");
        page.add_check_box(area, kDrawings, "Convert PDF &drawing");
        page.add_check_box(area, kPictures, "&Convert pictures");
    };
    description.settings.load = [this](settings_page& page) {
        page.set_checked(kSingleHtml, convertor.settings.single_html);
        page.set_checked(kDrawings, convertor.settings.convert_graphics);
        page.set_checked(kPictures, convertor.settings.convert_pictures);
    };
    description.settings.store = [this](settings_page& page) {
        convertor.settings.single_html = page.checked(kSingleHtml);
        convertor.settings.convert_graphics = page.checked(kDrawings);
        convertor.settings.convert_pictures = page.checked(kPictures);
    };

    description.welcome_title = "Welcome to the Selkin\nConversion Wizard\n";
    description.welcome_text = "This wizard helps you convert Adobe PDF document into\n"
                               "HTML format. Click 'Next' to continue.";
    description.progress_text = "converting your PDF document into HTML format.";
    description.finish_text = "HTML format successfully.";
    description.viewer_text = "with default HTML viewer installed on your system.";
    description.welcome_help_topic = 1012;  // Help on the welcome page
    description.open_target = [this] { return (fs::path(convertor.destination) / "index.html").string(); };
}

}  // namespace selkin
