// Runs a program as a child process with the given standard input and
// collects its exit status, standard output and standard error; or starts it
// with a standard input or output that fails, as scripts and shells can.
#pragma once

#include <string>
#include <vector>

namespace trelo::testing {

enum class InputSource {
    Content,    // a file that holds ProcessSetup::input
    Pipe,       // a pipe that gets ProcessSetup::inputPieces in separate writes
    Directory,  // a directory, which opens but cannot be read
    Closed,     // no standard input at all
};

enum class OutputTarget {
    File,        // a file, read back into ProcessResult::out
    FullDevice,  // /dev/full: every write fails with "no space left"
    Closed,      // no standard output at all
    BrokenPipe,  // a pipe whose reading end is already closed
};

struct ProcessSetup {
    std::string input;
    InputSource inputSource = InputSource::Content;
    OutputTarget outputTarget = OutputTarget::File;
    bool ignoreBrokenPipe = false;  // start with SIGPIPE ignored, as some launchers do
    // For InputSource::Pipe: written one after the other with a pause between,
    // so that the program reads them apart, as from a slow writer.
    std::vector<std::string> inputPieces{};
    int pauseMilliseconds = 300;
};

struct ProcessResult {
    int status = -1;  // the exit status, or -1 when the process did not exit normally
    int signal = 0;   // the signal that ended the process, or 0
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessSetup& setup);

inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& input = {}) {
    return RunProcess(program, arguments, ProcessSetup{input});
}

}  // namespace trelo::testing
