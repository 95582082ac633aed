#include "slk_shel.h"

#include "g_pages.h"

#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <unistd.h>

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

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

bool writable_folder(const fs::path& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The names of the entries of a folder (none when it is missing).
std::set<std::string> entries_of(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

// The missing levels of a folder, the deepest first.
std::vector<fs::path> missing_levels(const fs::path& folder)
{
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path level = folder; !level.empty() && !fs::exists(level, error); level = level.parent_path()) {
        missing.push_back(level);
        if (level == level.parent_path())
            break;
    }
    return missing;
}

}  // namespace

void slk_wizard_convertor::operator()()
{
    const fs::path folder = fs::path(destination).lexically_normal();
    const std::vector<fs::path> created = missing_levels(folder);
    const std::set<std::string> before = entries_of(folder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        tk_trace(1, "Cannot create folder %s: %s", folder.c_str(), error.message().c_str());

    selkin_convertor::operator()();

    if (outcome() == run_outcome::succeeded)
        return;
    // Only what this run added goes: files replaced in an existing folder
    // keep their new content.
    for (const std::string& name : entries_of(folder)) {
        if (before.count(name) == 0)
            fs::remove(folder / name, error);
    }
    for (const fs::path& level : created)
        fs::remove(level, error);  // an empty folder only
}

void slk_check_folder(const std::string& destination)
{
    const fs::path folder = fs::absolute(fs::path(destination)).lexically_normal();
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        if (!writable_folder(folder))
            throw tk_exception(kCannotWrite, 1);
        return;
    }
    if (fs::exists(folder, error))
        throw tk_exception(kNotAFolder, 1);
    // The run creates the missing levels below the nearest existing one.
    const std::vector<fs::path> missing = missing_levels(folder);
    const fs::path existing = missing.empty() ? folder : missing.back().parent_path();
    if (!fs::is_directory(existing, error))
        throw tk_exception(kCannotCreate, 1);
    if (!writable_folder(existing))
        throw tk_exception(kCannotWrite, 1);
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
    describe_convertor(description, convertor, convertor.pages());
    description.title_format = "Selkin %d.%d %s";
    description.shell_source = "slk_shel";
    description.no_source_line = 222;
    description.open_on_exit_line = 470;
    description.version_major = kVersionMajor;
    description.version_minor = kVersionMinor;
    description.password = [this] { return convertor.password; };
    description.set_password = [this](const std::string& password) { convertor.password = password; };
    description.open_on_exit = [this] { return convertor.settings.open_on_exit; };
    description.set_open_on_exit = [this](bool open) { convertor.settings.open_on_exit = open; };

    description.dest_label = "Path to resulting &HTML files:";
    description.dest_is_folder = true;
    description.no_dest_message = "You should enter destination path";
    description.make_dest = slk_propose_folder;
    // Runs on the GUI thread after the test open: the run gets full paths,
    // so nothing depends on the process's current folder while it works.
    description.check_dest = [this](const std::string& destination, const std::string& source) {
        slk_check_folder(destination);
        convertor.source = fs::absolute(fs::path(source)).lexically_normal().string();
        convertor.destination = fs::absolute(fs::path(destination)).lexically_normal().string();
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
    description.open_target = [this] { return (fs::path(convertor.destination) / "index.html").string(); };
}

}  // namespace selkin
