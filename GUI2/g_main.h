// The entry point of every wizard program, and the window it runs.
//
// wizard_main, in this order:
//   1. a message handler for the GUI library's start: a platform that
//      cannot start (no display) ends the program with "Failed to
//      initialize GUI library" on the error stream and the status 255,
//      where the library itself would abort
//   2. the error handler over the wizards' reporter
//   3. the GUI library (QApplication); a library older than 6.4 ends the
//      program with kGuiVersionMessage in an error box and -1
//   4. the services (the real ones unless the caller gives others)
//   5. the product (its convertor loads the settings), the window with
//      the product's pages, run modally
//   6. the window (pages in reverse order, then the shell), the product
//      (its convertor stores the settings), the services, the handler
// A tk_exception that reaches the entry point goes to the error handler,
// any other standard exception to an error box. Returns 0, or -1 after an
// internal error or a failed start.
#pragma once

#include "g_prod.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class gui_services;
class wizard_page;
class wizard_shell;

extern const char kGuiInitFailed[];
extern const char kGuiVersionMessage[];

// The oldest GUI library the wizards run on.
inline constexpr int kGuiMajorVersion = 6;
inline constexpr int kGuiMinorVersion = 4;

// A version text such as "6.4.2" is 6.4 or later.
bool gui_version_ok(const char* version);

// The shell and the pages of one wizard. The description outlives it.
class wizard_window {
public:
    explicit wizard_window(const wizard_description& description);
    // The pages in reverse order, then the shell.
    ~wizard_window();
    wizard_window(const wizard_window&) = delete;
    wizard_window& operator=(const wizard_window&) = delete;

    wizard_shell& shell() { return *shell_; }
    const wizard_description& description() const { return description_; }

    // Appends a page; the window owns it.
    void add_page(std::unique_ptr<wizard_page> page);
    // Welcome, files, settings (when the product has settings), progress
    // and completion pages.
    void add_standard_pages();

    int run();

private:
    const wizard_description& description_;
    std::unique_ptr<wizard_shell> shell_;
    std::vector<std::unique_ptr<wizard_page>> pages_;
};

using wizard_product_factory = std::function<std::unique_ptr<wizard_product>()>;

// services: null for the real ones (tests give a fake).
int wizard_main(int argc, char** argv, const wizard_product_factory& make_product,
                gui_services* services = nullptr);
