// The destination folder of the wizards that write a folder of files (the
// image and the HTML wizards): the files page's check and the record that
// lets a run take back what it wrote.
//
//   Next      the folder exists and may be written, or the nearest
//             existing level above it is a folder that may be written
//             (nothing is created)
//   the run   creates the missing levels, notes what the folder holds,
//             then converts
//   take back removes what the run added to the folder, then the
//             levels it created, each only when empty
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// A product's refusals of a destination folder (the image wizard has one
// text for both of the last two).
struct dest_folder_messages {
    std::string not_a_folder;   // a file has the folder's name
    std::string cannot_create;  // the nearest existing level is no folder
    std::string cannot_write;   // the folder, or that level, cannot be written
};

// The levels of `folder` that do not exist, the highest first, and the
// nearest existing level above them. The path is made absolute and
// normalised first.
struct folder_levels {
    std::vector<std::filesystem::path> missing;
    std::filesystem::path existing;
};
folder_levels missing_levels(const std::string& folder);

// The files page's check of a destination folder: throws a tk_exception
// (level 1) with the product's message. Creates nothing.
void check_dest_folder(const std::string& folder, const dest_folder_messages& messages);

// The record of one run into a destination folder, made before the run.
// The products write every file that would replace one the folder holds
// under a temporary name and put it in place only when the run succeeded;
// a run that does not succeed has therefore only added names, and taking
// it back removes exactly those.
class dest_folder_run {
public:
    // Notes the missing levels and the names the folder holds now.
    explicit dest_folder_run(std::string folder);

    // Creates the missing levels (common_create_path); throws its
    // tk_exception when a level cannot be made. The product decides
    // whether that fails the run.
    void create_levels() const;

    // Removes every entry whose name the folder did not hold, then the
    // levels that create_levels made, the deepest first, when they are
    // empty. What the folder held before is never touched.
    void take_back() const;

private:
    std::set<std::string> names() const;

    std::string folder_;
    std::vector<std::filesystem::path> missing_;
    std::set<std::string> before_;
};
