/*
 * Implements the open and save file choosers on top of gui_services. The base constructor splits
 * an initial path into the request's folder and proposed name. Each choose_file asks the services
 * for a path while a tk_cwd_guard holds the current folder, and stores the path only when it is
 * non-empty. The save chooser normalises its default extension so that it starts with a dot. It
 * then appends that extension to the chosen name unless the name's own extension already matches
 * it, ignoring case.
 */
#include "g_f_dlg.h"

#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_utils.h"

#include <algorithm>
#include <cctype>

namespace {

// Internal-error position of a save chooser without default extension.
constexpr int kNoExtensionLine = 62;

bool same_ignoring_case(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this std::equal overload reads as many characters from
    // b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

file_dialog::file_dialog(QWidget* owner, const std::string& filter, const std::string& title,
                         const std::string& initial_path)
    : owner_(owner)
{
    request_.title = title;
    request_.filter = filter;
    // An empty initial path leaves both the folder and the name empty, so the chooser decides
    // them.
    if (!initial_path.empty()) {
        const tk_fname path(initial_path);
        request_.folder = path.get_folder();
        request_.file_name = path.name;
    }
}

bool open_file_dialog::choose_file()
{
    const tk_cwd_guard keep_folder{std::string(".")};
    const std::optional<std::string> chosen = gui_services::get().choose_open_file(owner_, request_);
    // A cancelled chooser (no value) and an empty path both count as no choice, and file_name_
    // keeps its previous value.
    if (!chosen || chosen->empty())
        return false;
    file_name_ = *chosen;
    return true;
}

save_file_dialog::save_file_dialog(QWidget* owner, const std::string& filter, const std::string& title,
                                   const std::string& initial_path, const std::string& default_extension)
    : file_dialog(owner, filter, title, initial_path)
{
    // A lone "." is treated like an empty extension, because nothing follows its dot.
    if (default_extension.empty() || default_extension == ".")
        throw tk_mail_assertion(TK_SOURCE_NAME, kNoExtensionLine);
    // For example, "xls" becomes ".xls", while ".xls" stays as it is.
    extension_ = default_extension.front() == '.' ? default_extension : "." + default_extension;
}

bool save_file_dialog::choose_file()
{
    const tk_cwd_guard keep_folder{std::string(".")};
    const std::optional<std::string> chosen = gui_services::get().choose_save_file(owner_, request_);
    if (!chosen || chosen->empty())
        return false;
    file_name_ = with_extension(*chosen, extension_);
    return true;
}

std::string save_file_dialog::with_extension(const std::string& chosen, const std::string& extension)
{
    const std::string own = tk_fname(chosen).extension;
    // For example, with ".xls", "report.XLS" is returned unchanged and "report" becomes
    // "report.xls".
    if (same_ignoring_case(own, extension))
        return chosen;
    return chosen + extension;
}
