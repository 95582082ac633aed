// Runs one of our programs the way a script would and collects its exit
// status and both streams.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct program_result {
    int status = -1;  // exit status as the shell sees it (-1 ends as 255)
    std::string out;
    std::string err;
};

program_result run_program(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace test_support
