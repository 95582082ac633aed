// Runs one of our programs the way a script would and collects its exit
// status and both streams.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct program_result {
    int status = -1;  // exit status as the shell sees it (-1 ends as 255)
    std::string out;
    std::string err;
};

// Variables set (or replaced) in the program's environment.
using environment = std::vector<std::pair<std::string, std::string>>;

program_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const environment& variables = {});

}  // namespace test_support
