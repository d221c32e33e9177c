#include "tests/support/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace trelo::testing {
namespace {

// Files rather than pipes: the child may write more than a pipe holds before
// anyone reads, and no thread is needed to drain it.
class TempFile {
public:
    explicit TempFile(const std::string& content = {}) {
        path_ = (std::filesystem::temp_directory_path() / "trelo-test-XXXXXX").string();
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0) throw std::runtime_error("cannot create a temporary file");
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    [[nodiscard]] const std::string& path() const noexcept { return path_; }
    [[nodiscard]] std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input) {
    TempFile in(input);
    TempFile out;
    TempFile err;
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        if (!std::freopen(in.path().c_str(), "rb", stdin) || !std::freopen(out.path().c_str(), "wb", stdout) ||
            !std::freopen(err.path().c_str(), "wb", stderr)) {
            ::_exit(127);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    ProcessResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = out.Read();
    result.err = err.Read();
    return result;
}

}  // namespace trelo::testing
