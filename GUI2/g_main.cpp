/*
 * Starts a wizard program. wizard_main constructs QApplication under a temporary message handler,
 * sets up the error handler, checks the running Qt version, builds the product through the
 * factory, and runs a wizard_window with its pages. wizard_window owns the shell and the pages;
 * its destructor destroys the pages, last added first, before the shell. wizard_title expands the
 * product's title format with its version numbers. A tk_exception or std::exception from the run
 * goes to the error handler or an error box. An outer block ends the program on tk_exit_request
 * with that request's status, and swallows tk_final_exception.
 */
#include "g_main.h"

#include "g_pages.h"
#include "g_pict.h"
#include "g_report.h"
#include "g_svc.h"
#include "g_wiz_sh.h"

#include "tk_conv.h"
#include "tk_errh.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

using pdfr::tk_converter;

const char kGuiInitFailed[] = "Failed to initialize GUI library";
const char kGuiVersionMessage[] =
    "Incorrect version of the Qt library. Qt 6.4\nor later is required to proceed with the application.";

namespace {

// Holds the handler that was active before start_message_handler was installed. Non-fatal messages
// are forwarded to it, and it is restored once QApplication exists.
QtMessageHandler previous_handler = nullptr;

// Installed while the GUI library starts: its fatal message (no platform
// plugin could start, no display) ends the program with our message and
// 255; everything else goes where it went before.
void start_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs(kGuiInitFailed, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        // _Exit ends the process at once, without destructors. The status is kExitFailure cast to
        // unsigned char, so -1 would become 255.
        std::_Exit(static_cast<unsigned char>(kExitFailure));
    }
    if (previous_handler != nullptr)
        previous_handler(type, context, text);
}

// The body of the guarded block: product, window.
int run_wizard(const wizard_product_factory& make_product)
{
    const std::unique_ptr<wizard_product> product = make_product();
    // The pages dereference the convertor, so both the product and its convertor must be present.
    TK_CHECK(product != nullptr && product->description.convertor != nullptr);
    wizard_window window(product->description);
    // A product's own add_pages replaces the standard set completely.
    if (product->description.add_pages)
        product->description.add_pages(window);
    else
        window.add_standard_pages();
    return window.run();
}

} // namespace

bool gui_version_ok(const char* version)
{
    int major = 0;
    int minor = 0;
    // Both a major and a minor number are required. "6.4.2" reads 6 and 4 and passes, "5.15"
    // fails, "7.0" passes, and "6" alone or null fails.
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    return major > kGuiMajorVersion || (major == kGuiMajorVersion && minor >= kGuiMinorVersion);
}

void describe_convertor(wizard_description& description, tk_converter& convertor)
{
    description.convertor = &convertor;
}

std::string wizard_title(const wizard_description& description)
{
    std::string title;
    int numbers = 0;
    const std::string& format = description.title_format;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' as the last character is copied literally.
        if (format[i] != '%' || i + 1 == format.size()) {
            title += format[i];
            continue;
        }
        const char conversion = format[++i];
        // The first %d takes version_major and every later one takes version_minor, while %s adds
        // nothing. For example, "Wizard %d.%d%%" with 3 and 1 gives "Wizard 3.1%".
        if (conversion == 'd')
            title += std::to_string(numbers++ == 0 ? description.version_major : description.version_minor);
        else if (conversion != 's')
            title += conversion;  // "%%" and anything unknown: the character itself
    }
    return title;
}

wizard_window::wizard_window(const wizard_description& description)
    : description_(description),
      shell_(std::make_unique<wizard_shell>(wizard_title(description), wizard_icon(), wizard_watermark(),
                                            wizard_header()))
{
    if (!description.help_folder.empty())
        shell_->set_help_folder(description.help_folder);
}

wizard_window::~wizard_window()
{
    // Pages are destroyed one at a time from the back, and the shell they were added to is
    // destroyed after all of them.
    while (!pages_.empty())
        pages_.pop_back();
    shell_.reset();
}

void wizard_window::add_page(std::unique_ptr<wizard_page> page)
{
    // The shell is given a reference first, and the window then keeps ownership in pages_ for as
    // long as the window lives.
    shell_->add_page(*page);
    pages_.push_back(std::move(page));
}

void wizard_window::add_standard_pages()
{
    add_page(std::make_unique<welcome_page>(description_));
    add_page(std::make_unique<sel_file_page>(description_));
    if (description_.has_settings)
        add_page(std::make_unique<settings_page>(description_));
    add_page(std::make_unique<progress_page>(description_));
    add_page(std::make_unique<finish_page>(description_));
}

int wizard_window::run()
{
    return shell_->run();
}

int wizard_main(int argc, char** argv, const wizard_product_factory& make_product, gui_services* services)
{
    // The handler must be installed before QApplication, whose constructor is where a failing
    // platform reports. It is swapped back right after.
    previous_handler = qInstallMessageHandler(start_message_handler);
    wizard_reporter reporter;
    error_handler handler(reporter);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous_handler);

    std::unique_ptr<gui_services> own_services;
    // Without caller services, the real ones are created here and live until wizard_main returns.
    if (services == nullptr)
        own_services = std::make_unique<qt_gui_services>();

    int status = 0;
    try {
        try {
            // qVersion reports the Qt library loaded at run time, which can differ from the one
            // the program was built against.
            if (!gui_version_ok(qVersion())) {
                wizard_shell::error(kGuiVersionMessage);
                return kExitFailure;
            }
            status = run_wizard(make_product);
        } catch (const tk_exception& e) {
            // The window and the product are gone: the settings are stored.
            handler.handle(e, true);
        } catch (const std::exception& e) {
            // Other standard exceptions only show their text. status is still 0, because
            // run_wizard did not return.
            wizard_shell::error(e.what());
        }
    } catch (const tk_exit_request& end) {
        // An exit request thrown in the inner block or in its handlers ends the program with that
        // request's status. A tk_final_exception keeps the current status.
        status = end.status();
    } catch (const tk_final_exception&) {
    }
    return status;
}
