// What the agents' end-to-end tests share: reading back the folders a run
// leaves (a file's bytes, a folder's names) and the names of their cases.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace agent_tests {

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in the folder, sorted; none when it is no folder.
inline std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// " a b c", for failure messages.
inline std::string listing(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += " " + n;
    return text;
}

// "<name>": the name of a case whose parameter has a `name`.
struct case_name {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& param_info) const
    {
        return param_info.param.name;
    }
};

// "<first>_<second>": the name of a case made of two parameters that each
// have a `name`, for INSTANTIATE_TEST_SUITE_P.
struct pair_name {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& param_info) const
    {
        return std::string(std::get<0>(param_info.param).name) + "_" + std::get<1>(param_info.param).name;
    }
};

}  // namespace agent_tests
