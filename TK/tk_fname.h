// tk_fname: a path made absolute and split into drive, folder, name and
// extension, changed part by part and joined again; and the destination
// helpers built on it.
//
// On this platform the drive is always empty and the folder starts and
// ends with "/". A backslash is an ordinary character of a name.
#pragma once

#include <string>
#include <vector>

class tk_fname {
public:
    explicit tk_fname(const std::string& path);
    explicit tk_fname(const char* path);

    // An empty path stands for the running executable, with the name emptied.
    void set(const char* path);

    std::string get_path() const;
    std::string get_folder() const;   // drive + folder, ending with "/"
    void set_ext(const std::string& extension);

    std::string extension;  // with its dot; empty when none
    std::string drive;      // always empty here
    std::string name;
    std::string folder;     // "/data/" for /data/report.pdf
};

// Which family of programs proposes the destination: the spreadsheet and
// XML programs keep the first behaviour, the word-processor and text
// programs the second.
enum class dest_generation { first, second };

// Proposes a destination file for the source named `name`: the old
// destination's folder when there is one, else (first generation) the
// source's folder when given, else the user's documents folder.
std::string common_make_dest(const std::string& old_dest, const std::string& name,
                             const std::string& extension,
                             dest_generation generation = dest_generation::first,
                             const std::string& source_folder = {});

// Throws tk_exception level 1 for a destination file that cannot be written.
void common_check_dest(const std::string& destination);

// Creates the folder level by level; an existing folder is success. The
// levels it makes are added to `created`, when given, the highest first;
// a level that cannot be made throws tk_exception_ex ("level: cause").
void common_create_path(const std::string& folder, std::vector<std::string>* created = nullptr);
