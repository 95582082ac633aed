// Paths in one shape, and the destination helpers built on them.
//
// A path is made absolute against the current folder and normalised
// lexically ("." and ".." resolved, repeated "/" folded), then split:
//
//   /data/in/report.v2.pdf
//   \_______/\_______/\__/
//    folder    name    extension
//
// The split follows std::filesystem: the extension is the last dot and what
// follows it, a name that begins with its only dot (".bashrc") has none, and
// a path that ends with "/" is a folder with an empty name. A backslash is
// an ordinary character of a name.
#include "tk_fname.h"

#include "plat_fs.h"
#include "tk_excep.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drops one trailing "/" unless the path is the root itself.
std::string without_trailing_slash(std::string path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The file `name` + `extension` inside `folder`.
std::string path_in_folder(const std::string& folder, const std::string& name,
                           const std::string& extension)
{
    tk_fname p(folder + "/");
    p.name = name;
    p.set_ext(extension);
    return p.get_path();
}

} // namespace

tk_fname::tk_fname(const std::string& path)
{
    set(path.c_str());
}

tk_fname::tk_fname(const char* path)
{
    set(path);
}

void tk_fname::set(const char* path)
{
    TK_CHECK(path != nullptr);
    drive.clear();
    if (*path == '\0') {
        set(tk_get_module_file_name().c_str());
        name.clear();
        return;
    }

    std::error_code error;
    fs::path full = fs::absolute(fs::path(path), error).lexically_normal();
    if (error)
        throw tk_exception_ex(error.value());
    // lexically_normal leaves a path of slashes only ("//") as it is.
    if (full.string().find_first_not_of('/') == std::string::npos)
        full = "/";

    fs::path parent = full;
    parent.remove_filename();
    folder = parent.string();
    name = full.stem().string();
    extension = full.extension().string();
}

std::string tk_fname::get_path() const
{
    std::string path = get_folder();
    path += name;
    if (!extension.empty() && extension.front() != '.')
        path += '.';
    path += extension;
    return path;
}

std::string tk_fname::get_folder() const
{
    std::string path = drive + folder;
    if (!folder.empty() && folder.back() != '/')
        path += '/';
    return path;
}

void tk_fname::set_ext(const std::string& ext)
{
    if (!ext.empty() && ext.front() != '.')
        extension = "." + ext;
    else
        extension = ext;
}

std::string common_make_dest(const std::string& old_dest, const std::string& name,
                             const std::string& extension, dest_generation generation,
                             const std::string& source_folder)
{
    if (generation == dest_generation::second)
        tk_trace(1, "common_make_dest(old_dest=%s, src=%s)", old_dest.c_str(), name.c_str());

    // Every absolute path has a "drive" here, so an old destination always
    // lends its folder.
    if (!old_dest.empty()) {
        if (generation == dest_generation::second)
            tk_trace(1, "Old dest is a path, just change name & ext");
        tk_fname p(old_dest);
        p.name = name;
        p.set_ext(extension);
        return p.get_path();
    }

    if (generation == dest_generation::first && !source_folder.empty())
        return path_in_folder(source_folder, name, extension);

    // Without a home folder of any kind the current folder is the one left.
    const std::string documents = tk_get_user_home_path();
    return path_in_folder(documents.empty() ? std::string(".") : documents, name, extension);
}

void common_check_dest(const std::string& destination)
{
    if (tk_is_path_exist(destination))
        throw tk_exception("Destination name should specify a file, not folder.", tk_level::error);
    if (tk_is_file_exist(destination, kFileReadOnly) &&
        !tk_is_file_exist(destination, kFileReadWrite))
        throw tk_exception("Destination name specifies an existing read-only file.", tk_level::error);
    if (!tk_is_path_exist(tk_fname(destination).get_folder()))
        throw tk_exception("Destination path does not exist.\nPlease verify the correct path was given.",
                           1);
}

// Creates a folder and the missing folders above it.
//
//   1. Normalise the path; an existing folder is success.
//   2. Walk up from the requested level until a level whose parent exists,
//      remembering the names passed on a stack.
//   3. Walk down: create that highest missing level, then each remembered
//      name below it, joined with "/".
//
// A failure names the level that could not be made and the system's
// cause; a file in the way of a level is "Not a directory". The levels
// created before a failure stay (the caller has the list to take back).
void common_create_path(const std::string& folder, std::vector<std::string>* created)
{
    tk_trace(2, "common_create_path(%s)", folder.c_str());
    // The empty path stands for the program's own folder, which exists.
    if (folder.empty() || plat::is_folder(folder))
        return;
    const std::string path = without_trailing_slash(tk_fname(folder).get_path());
    if (plat::is_folder(path))
        return;

    std::vector<std::string> below;
    tk_fname p(path);
    for (;;) {
        tk_trace(1, "Store level '%s'", p.name.c_str());
        const std::string parent = p.get_folder();
        tk_trace(1, "Drivepath=%s", parent.c_str());
        if (plat::is_folder(parent))
            break;
        if (p.name.empty())
            throw tk_exception("The program cannot resolve the path specified", tk_level::error);
        below.push_back(p.name + p.extension);
        p = tk_fname(without_trailing_slash(parent));
    }

    std::string current = p.get_path();
    for (;;) {
        tk_trace(1, "tmp_path=%s", current.c_str());
        int error = plat::make_folder(current);
        if (error == 0 && created != nullptr)
            created->push_back(current);
        // Someone else may have made the level meanwhile; anything else of
        // that name is in the way.
        else if (error == EEXIST && !plat::is_folder(current))
            error = ENOTDIR;
        else if (error == EEXIST)
            error = 0;
        if (error != 0)
            throw tk_exception_ex(error, current);
        if (below.empty())
            return;
        current += "/" + below.back();
        below.pop_back();
    }
}
