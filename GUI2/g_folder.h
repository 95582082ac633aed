// The destination folder of the wizards that write a folder of files (the
// image and the HTML wizards): the files page's check and the record that
// lets a run take back what it wrote.
//
//   Next      the folder exists and may be written, or the nearest
//             existing level above it is a folder that may be written
//             (nothing is created)
//   the run   notes the missing levels, creates them, then converts
//   take back removes the files the run put in place, each only while its
//             name still holds that file, then the levels the run created,
//             each only when empty; whatever else the folder holds stays,
//             files something else added during the run included
#pragma once

#include "pdf_stage.h"

#include <filesystem>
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
// The products write every file under a temporary name first, which they
// remove themselves when the run does not succeed, and put a file in place
// under its own name either at the end of a run that succeeded (the HTML
// set, a picture that replaces one the folder held) or, for a name new in
// the folder, as soon as it is written (the image product's pictures,
// which the product records). Taking back a run that did not succeed
// therefore removes exactly the files of that record and the levels the
// run created; a file the run did not write is never touched, whatever
// its name.
class dest_folder_run {
public:
    // Notes the levels of the folder that are missing.
    explicit dest_folder_run(std::string folder);

    // Creates the missing levels (common_create_path); throws its
    // tk_exception when a level cannot be made. The product decides
    // whether that fails the run.
    void create_levels() const;

    // Removes each file of `placed` (names in the folder) while the name
    // still holds that file (lstat: the same device and inode), so a file
    // that took the name since stays; then the levels that create_levels
    // made, the deepest first, each only when it is empty.
    void take_back(const std::vector<pdfr::pdf_placed_file>& placed = {}) const;

private:
    std::string folder_;
    std::vector<std::filesystem::path> missing_;
};
