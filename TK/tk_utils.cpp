/*
 * Small file and text helpers over the plat layer: existence tests, a guard that changes the
 * current folder and restores it when destroyed, trimming of blanks, splitting, and the
 * executable's, temporary and documents paths. A failure to get the executable's path is an
 * internal error, a failed temporary file throws, and the other helpers answer false or empty.
 */
#include "tk_utils.h"

#include <filesystem>
#include <system_error>

#include "plat_fs.h"
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"

#include <utility>

namespace {
constexpr char kBlank = ' ';
const char kTempPrefix[] = "TMP";
} // namespace

bool tk_is_file_exist(const std::string& path, int mode)
{
    tk_trace(1, "tk_is_file_exist(%s)", path.c_str());
    // Only kFileReadWrite asks for write access; kFileReadOnly and any other value test reading
    // only.
    if (!plat::can_open_file(path, mode == kFileReadWrite)) {
        tk_trace(1, "File not exists!");
        return false;
    }
    return true;
}

bool tk_is_path_exist(const std::string& path)
{
    tk_trace(1, "tk_is_path_exist(%s)", path.c_str());
    return plat::is_enterable_folder(path.empty() ? tk_get_module_folder() : path);
}

tk_cwd_guard::tk_cwd_guard(const std::string& folder)
{
    change_to(folder.empty() ? tk_get_module_folder() : folder);
}

tk_cwd_guard::~tk_cwd_guard()
{
    // Nothing to report from a destructor: a folder that vanished meanwhile
    // leaves the process where it is.
    if (changed_)
        (void)plat::change_folder(saved_);
}

void tk_cwd_guard::change_to(const std::string& folder)
{
    const plat::fs_result current = plat::current_folder();
    // changed_ is cleared first, so if the current folder cannot be read the destructor has
    // nothing to restore.
    changed_ = false;
    if (!current.ok())
        return;
    saved_ = current.value;
    // changed_ is true only when the change worked, so the destructor goes back to saved_ only
    // after a real move.
    changed_ = plat::change_folder(folder) == 0;
}

std::string tk_ltrim(const std::string& text)
{
    tk_trace(1, "tk_ltrim(%s)", text.c_str());
    // Only the space character counts as blank; tabs and line ends are kept.
    const auto first = text.find_first_not_of(kBlank);
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string tk_rtrim(const std::string& text)
{
    tk_trace(1, "tk_rtrim(%s)", text.c_str());
    if (text.empty())
        return {};
    const auto last = text.find_last_not_of(kBlank);
    if (last == std::string::npos) {
        tk_trace(1, "Special processing for all-spaces-string");
        return {};
    }
    return text.substr(0, last + 1);
}

std::string tk_trim(const std::string& text)
{
    return tk_ltrim(tk_rtrim(text));
}

std::vector<std::string> tk_split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    // An empty text gives no pieces, but each separator ends a piece, so "a,,b" with ',' gives
    // "a", "", "b" and "," gives two empty pieces.
    if (text.empty())
        return pieces;
    std::string piece;
    for (const char c : text) {
        if (c == separator) {
            pieces.push_back(std::move(piece));
            // clear puts the moved-from string into a known empty state before the next piece is
            // built.
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.push_back(std::move(piece));
    return pieces;
}

std::string tk_get_module_file_name()
{
    const plat::fs_result path = plat::module_path();
    TK_CHECK(path.ok());
    return path.value;
}

std::string tk_get_module_folder()
{
    return tk_fname(tk_get_module_file_name()).get_folder();
}

std::string tk_get_temp_file_name()
{
    tk_trace(1, "tk_get_temp_file_name");
    const plat::fs_result file = plat::create_temp_file(plat::temp_folder(), kTempPrefix);
    // A failure to create the temporary file is thrown with the platform's error code.
    if (!file.ok())
        throw tk_exception_ex(file.error);
    const std::string name = tk_fname(file.value).get_path();
    tk_trace(2, "tk_get_temp_file_name returns %s", name.c_str());
    return name;
}

std::string tk_get_user_home_path()
{
    tk_trace(1, "tk_get_user_home_path");
    const plat::fs_result documents = plat::documents_folder();
    if (!documents.ok()) {
        tk_trace(2, "CreateFile error: %08X", static_cast<unsigned>(documents.error));
        return {};
    }
    std::string path = documents.value;
    // Trailing slashes are removed but a lone "/" is kept, so "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    tk_trace(2, "Gor user's home: %s", path.c_str());
    return path;
}

bool tk_same_file(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // The error_code overload does not throw: a missing file or any other failure gives false.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}
