// The image wizard's product: its texts, its settings controls, its
// destination folder check and the run around the convertor.
//
// The destination folder (g_folder.h): a run creates the missing levels;
// a run that stops or fails takes back the pictures it put in place under
// new names (the convertor's record of them) and, emptied, the levels it
// created. Pictures the folder held before stay as they were: the
// convertor replaces them only at the end of a run that succeeded. Files
// something else adds to the folder during the run stay too.
#include "amb_shel.h"

#include "g_folder.h"
#include "g_pages.h"

#include "pdf_run.h"
#include "tk_trace.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using pdfr::pdf_run_guarded;
using pdfr::run_outcome;

const char kAmbNotAFolder[] = "You should enter path to store images, not a file name";
const char kAmbFolderNotWritable[] =
    "Cannot create the destination folder.\nMake sure you have full access to the destination directory.";

namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 1;
constexpr int kWelcomeHelpTopic = 1012;

} // namespace

void amb_check_folder(const std::string& destination)
{
    check_dest_folder(destination, {kAmbNotAFolder, kAmbFolderNotWritable, kAmbFolderNotWritable});
}

void amb_wizard_convertor::operator()()
{
    const dest_folder_run run(destination);
    // A folder that cannot be made fails the run like a picture that
    // cannot be written.
    if (!pdf_run_guarded([&run] { run.create_levels(); })) {
        set_outcome(run_outcome::failed);
        run.take_back();
        return;
    }
    ambrot_convertor::operator()();
    if (outcome() == run_outcome::succeeded)
        return;
    tk_trace(1, "amb_wizard_convertor: taking back the unfinished run's pictures");
    run.take_back(placed_files());
}

amb_wizard::amb_wizard()
{
    describe_convertor(description, convertor);
    description.title_format = "Ambrot %d.%d %s";
    description.shell_source = "amb_shel";
    description.open_on_exit_line = 575;
    description.version_major = kVersionMajor;
    description.version_minor = kVersionMinor;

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
