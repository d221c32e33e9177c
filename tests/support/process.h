// Runs a program as a child process with the given standard input and
// collects its exit status, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace trelo::testing {

struct ProcessResult {
    int status = -1;  // the exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input = {});

}  // namespace trelo::testing
