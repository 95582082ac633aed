// Small helpers shared by the toolkit and the front ends: file and folder
// tests, a scoped change of the current folder, trimming and splitting,
// the executable's path, temporary files and the documents folder.
#pragma once

#include <string>
#include <vector>

// Mode values the callers pass to tk_is_file_exist.
constexpr int kFileReadWrite = 1;
constexpr int kFileReadOnly = 0x4000;

// True only for an existing regular file that opens in the given mode;
// mode kFileReadWrite also fails for a read-only file. Never blocks.
bool tk_is_file_exist(const std::string& path, int mode);
// True for an existing folder one may enter; the empty path stands for the
// executable's folder. Never changes the current folder.
bool tk_is_path_exist(const std::string& path);
// Both paths name one existing file, whatever the spelling ("./", an
// absolute path, a link).
bool tk_same_file(const std::string& a, const std::string& b);

class tk_cwd_guard {
public:
    explicit tk_cwd_guard(const std::string& folder);
    ~tk_cwd_guard();
    tk_cwd_guard(const tk_cwd_guard&) = delete;
    tk_cwd_guard& operator=(const tk_cwd_guard&) = delete;

    bool changed() const { return changed_; }

private:
    void change_to(const std::string& folder);
    bool changed_ = false;
    std::string saved_;
};

std::string tk_ltrim(const std::string& text);
std::string tk_rtrim(const std::string& text);
std::string tk_trim(const std::string& text);
std::vector<std::string> tk_split(const std::string& text, char separator);

std::string tk_get_module_file_name();
std::string tk_get_module_folder();
std::string tk_get_temp_file_name();
std::string tk_get_user_home_path();
