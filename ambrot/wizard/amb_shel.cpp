// The image wizard's product: its texts, its settings controls, its
// destination folder check and the run around the convertor.
//
// The destination folder's life:
//   Next      the folder exists and may be written, or the nearest
//             existing folder above it may be written (nothing created)
//   the run   creates the missing levels, then converts
//   a stop    removes the pictures written during the run and, emptied,
//             the levels the run created
#include "amb_shel.h"

#include "g_pages.h"

#include "pdf_run.h"
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

const char kAmbNotAFolder[] = "You should enter path to store images, not a file name";
const char kAmbFolderNotWritable[] =
    "Cannot create the destination folder.\nMake sure you have full access to the destination directory.";

namespace {

namespace fs = std::filesystem;

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 1;
constexpr int kWelcomeHelpTopic = 1012;

// A folder the process may create entries in. A folder without any write
// bit counts as read-only even for a user whom the system would let write.
bool writable_folder(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return (info.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// The levels of `folder` that do not exist, the highest first, and the
// nearest existing level above them.
std::pair<std::vector<fs::path>, fs::path> missing_levels(const std::string& folder)
{
    std::vector<fs::path> missing;
    fs::path level = fs::absolute(fs::path(folder)).lexically_normal();
    if (!level.has_filename())
        level = level.parent_path();
    std::error_code ignored;
    while (!fs::exists(level, ignored) && level.has_relative_path()) {
        missing.insert(missing.begin(), level);
        level = level.parent_path();
    }
    return {missing, level};
}

// A picture's identity: a page written anew is a new file (it is written
// beside its name and renamed into place).
struct file_id {
    ino_t inode = 0;
    long long modified_ns = 0;
    bool operator==(const file_id&) const = default;
};

std::map<std::string, file_id> folder_files(const std::string& folder)
{
    std::map<std::string, file_id> files;
    std::error_code failed;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        struct stat info {};
        if (::stat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files[it->path().string()] = {info.st_ino, static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL +
                                                           info.st_mtim.tv_nsec};
    }
    return files;
}

} // namespace

void amb_check_folder(const std::string& destination)
{
    if (tk_is_path_exist(destination)) {
        if (!writable_folder(destination))
            throw tk_exception(kAmbFolderNotWritable, 1);
        return;
    }
    std::error_code ignored;
    if (fs::exists(destination, ignored))
        throw tk_exception(kAmbNotAFolder, 1);
    if (!writable_folder(missing_levels(destination).second.string()))
        throw tk_exception(kAmbFolderNotWritable, 1);
}

void amb_wizard_convertor::operator()()
{
    const auto [created, existing] = missing_levels(destination);
    if (!created.empty()) {
        // A folder that cannot be made fails the run like a picture that
        // cannot be written.
        if (!pdf_run_guarded([this] { common_create_path(destination); })) {
            set_outcome(run_outcome::failed);
            return;
        }
    }
    const std::map<std::string, file_id> before = folder_files(destination);
    ambrot_convertor::operator()();
    if (outcome() != run_outcome::stopped)
        return;
    tk_trace(1, "amb_wizard_convertor: taking back the stopped run's pictures");
    for (const auto& [name, id] : folder_files(destination)) {
        const auto old = before.find(name);
        if (old == before.end() || !(old->second == id)) {
            std::error_code ignored;
            fs::remove(name, ignored);
        }
    }
    for (auto level = created.rbegin(); level != created.rend(); ++level) {
        std::error_code ignored;
        fs::remove(*level, ignored);  // only an empty folder goes
    }
}

amb_wizard::amb_wizard()
{
    describe_convertor(description, convertor, convertor.pages());
    description.title_format = "Ambrot %d.%d %s";
    description.shell_source = "amb_shel";
    description.open_on_exit_line = 575;
    description.version_major = kVersionMajor;
    description.version_minor = kVersionMinor;
    description.password = [this] { return convertor.password; };
    description.set_password = [this](const std::string& password) { convertor.password = password; };
    description.open_on_exit = [this] { return convertor.open_on_exit != 0; };
    description.set_open_on_exit = [this](bool open) { convertor.open_on_exit = open ? 1 : 0; };

    description.dest_label = "&Output folder:";
    description.dest_is_folder = true;
    description.no_dest_message = "You should enter destination path";
    description.check_dest = [](const std::string& destination, const std::string&) {
        amb_check_folder(destination);
    };
    // Leaving the source field proposes no folder.
    description.make_dest = [](const std::string&, const std::string&) { return std::string(); };

    description.range_ids = {1331, 1332, 1003};
    description.settings.add = [](settings_page& page, QVBoxLayout* area) {
        auto* row = new QHBoxLayout;
        auto* format = new QComboBox(&page);
        format->setObjectName(wizard_page::control_name(kAmbFormat));
        format->addItem("Windows BMP");
        format->addItem("JPEG");
        auto* label = new QLabel("Select &output format:", &page);
        label->setBuddy(format);
        row->addWidget(label);
        row->addWidget(format);
        row->addStretch(1);
        area->addLayout(row);
        page.add_check_box(area, kAmbGraphicsOnly, "Convert PDF &graphics only");
    };
    description.settings.load = [this](settings_page& page) {
        page.set_checked(kAmbGraphicsOnly, convertor.graphics_only != 0);
        // Every format but BMP is written as JPEG, so a stored number we do
        // not know shows as JPEG.
        const int shown = convertor.picture_format == ambrot_convertor::kFormatBmp ? 0 : 1;
        page.control<QComboBox>(kAmbFormat)->setCurrentIndex(shown);
    };
    description.settings.store = [this](settings_page& page) {
        tk_trace(2, "settings_page::store_settings");
        convertor.graphics_only = page.checked(kAmbGraphicsOnly) ? 1 : 0;
        convertor.picture_format =
            page.control<QComboBox>(kAmbFormat)->currentIndex() == 0 ? ambrot_convertor::kFormatBmp
                                                                     : ambrot_convertor::kFormatJpeg;
    };

    description.welcome_title = "Welcome to the Ambrot\nConversion Wizard\n";
    description.welcome_text =
        "This wizard helps you convert Adobe PDF document into\npopular graphic formats. Click 'Next' to continue.";
    description.progress_text = "converting your PDF document into graphic format.";
    description.finish_text = "graphic format successfully.";
    description.viewer_text = "folder with the file manager of your system.";
    description.welcome_help_topic = kWelcomeHelpTopic;
}
