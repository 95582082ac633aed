/*
 * Splits a destination path into its missing levels and the nearest level that exists, then uses
 * that split for the files page's check and for a run's record. missing_levels walks upward from
 * the absolute, normalised path and prepends each level that does not exist, so the list runs from
 * highest to deepest. dest_folder_run takes that list at construction, before create_levels makes
 * the folders. take_back can therefore remove exactly those levels, deepest first, after deleting
 * the placed files that still match by device and inode.
 */
#include "g_folder.h"

#include "plat_fs.h"
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

folder_levels missing_levels(const std::string& folder)
{
    folder_levels levels;
    fs::path level = fs::absolute(fs::path(folder)).lexically_normal();
    // A trailing separator leaves the filename empty; taking the parent starts the walk at the
    // folder itself, so "/a/b/" becomes "/a/b".
    if (!level.has_filename())
        level = level.parent_path();
    std::error_code ignored;
    // The loop stops at the root, which has no relative path, and errors from exists count as
    // missing. Example: if /data exists and /data/out/img does not, missing is [/data/out,
    // /data/out/img] and existing is /data.
    while (!fs::exists(level, ignored) && level.has_relative_path()) {
        levels.missing.insert(levels.missing.begin(), level);
        level = level.parent_path();
    }
    levels.existing = level;
    return levels;
}

void check_dest_folder(const std::string& folder, const dest_folder_messages& messages)
{
    if (plat::is_folder(folder)) {
        if (!plat::is_writable_folder(folder))
            throw tk_exception(messages.cannot_write, tk_level::error);
        return;
    }
    std::error_code ignored;
    // The path exists but is not a folder, for example a plain file with that name.
    if (fs::exists(folder, ignored))
        throw tk_exception(messages.not_a_folder, tk_level::error);
    // The run creates the missing levels below the nearest existing one.
    const std::string existing = missing_levels(folder).existing.string();
    // The nearest existing level can itself be a file, as in /data/report.txt/out.
    if (!plat::is_folder(existing))
        throw tk_exception(messages.cannot_create, tk_level::error);
    if (!plat::is_writable_folder(existing))
        throw tk_exception(messages.cannot_write, tk_level::error);
}

dest_folder_run::dest_folder_run(std::string folder)
    : folder_(std::move(folder)), missing_(missing_levels(folder_).missing)
{
}

void dest_folder_run::create_levels() const
{
    // When every level existed at construction, nothing is created.
    if (!missing_.empty())
        common_create_path(folder_);
}

void dest_folder_run::take_back(const std::vector<pdfr::pdf_placed_file>& placed) const
{
    for (const pdfr::pdf_placed_file& file : placed) {
        const std::string path = (fs::path(folder_) / file.name).string();
        struct stat found {};
        // lstat does not follow symbolic links, so a link now at that name is judged by its own
        // device and inode.
        if (::lstat(path.c_str(), &found) != 0 || found.st_dev != file.device || found.st_ino != file.inode) {
            tk_trace(1, "dest_folder_run: %s no longer holds the run's file", path.c_str());
            continue;
        }
        if (::unlink(path.c_str()) != 0)
            tk_trace(1, "dest_folder_run: cannot remove %s: %s", path.c_str(), std::strerror(errno));
    }
    // The deepest level goes first, so each parent can be empty by its turn. A folder that is not
    // empty makes fs::remove fail, and that error is dropped.
    for (auto level = missing_.rbegin(); level != missing_.rend(); ++level) {
        std::error_code ignored;
        fs::remove(*level, ignored);  // only an empty folder goes
    }
}
