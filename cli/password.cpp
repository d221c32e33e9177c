#include "cli/password.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "cli/windows_console.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iterator>
#endif

namespace trelo::cli {

namespace {

// No password is this long; a longer first line is some other file.
constexpr std::size_t kLongestPassword = 4096;

// Reads `fd` up to the first line end; the line without "\n" or "\r\n".
// `endedByLineEnd`, when given, tells whether a line end came before the
// end of the input.
PasswordRead ReadFirstLine(int fd, std::string_view source, bool* endedByLineEnd = nullptr) {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t got = ReadInput(fd, &c, 1);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {std::nullopt, "cannot read " + std::string(source) + ": " + std::strerror(errno)};
        }
        if (got == 0 || c == '\n') {
            if (endedByLineEnd != nullptr) *endedByLineEnd = got != 0;
            break;
        }
        if (line.size() == kLongestPassword) {
            return {std::nullopt, std::string(source) + " holds no password: its first line is longer than " +
                                      std::to_string(kLongestPassword) + " bytes"};
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        return {std::nullopt, std::string(source) + " holds no password: its first line is empty"};
    }
    return {std::move(line), {}};
}

}  // namespace

PasswordRead ReadPasswordFile(std::string_view path) {
    if (path == "-") {
        return ReadFirstLine(0, "standard input");
    }
    const std::string name(path);
#ifdef _WIN32
    const int fd = ::_open(name.c_str(), _O_RDONLY | _O_BINARY);
#else
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) {
        return {std::nullopt, "cannot open the password file " + name + ": " + std::strerror(errno)};
    }
    PasswordRead read = ReadFirstLine(fd, "the password file " + name);
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
    return read;
}

#ifdef _WIN32

bool StandardInputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

namespace {

void WriteToStandardError(std::string_view text) {
    if (WriteIfConsole(stderr, text) == ConsoleWrite::NotAConsole) {
        (void)WriteOutput(2, text.data(), text.size());
    }
}

}  // namespace

PasswordRead PromptForPassword(std::string_view prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // Echo goes off before the prompt shows, so that nothing typed after it is echoed.
    if (GetConsoleMode(input, &mode) == 0 || SetConsoleMode(input, mode & ~DWORD{ENABLE_ECHO_INPUT}) == 0) {
        return {std::nullopt, "cannot switch off the console's echo"};
    }
    WriteToStandardError(prompt);
    PasswordRead read = ReadFirstLine(0, "the console");
    SetConsoleMode(input, mode);
    WriteToStandardError("\n");
    return read;
}

#else

bool StandardInputIsTerminal() { return ::isatty(0) == 1; }

namespace {

// The terminal's settings before the prompt, for a signal that ends the
// program while echo is off: the shell gets its echo back.
termios savedTerminal{};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreTerminalAndEnd(int signal) {
    ::tcsetattr(0, TCSANOW, &savedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

PasswordRead PromptForPassword(std::string_view prompt) {
    if (::tcgetattr(0, &savedTerminal) != 0) {
        return {std::nullopt, std::string("cannot switch off the terminal's echo: ") + std::strerror(errno)};
    }
    struct sigaction restoring {};
    restoring.sa_handler = RestoreTerminalAndEnd;
    sigemptyset(&restoring.sa_mask);
    struct sigaction previous[std::size(kEndingSignals)]{};
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        ::sigaction(kEndingSignals[i], &restoring, &previous[i]);
    }
    termios silent = savedTerminal;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    // Echo goes off before the prompt shows, so that nothing typed after it
    // is echoed; what was typed ahead is kept.
    PasswordRead read;
    if (::tcsetattr(0, TCSANOW, &silent) != 0) {
        read = {std::nullopt, std::string("cannot switch off the terminal's echo: ") + std::strerror(errno)};
    } else {
        (void)WriteOutput(2, prompt.data(), prompt.size());
        bool endedByLineEnd = false;
        read = ReadFirstLine(0, "the terminal", &endedByLineEnd);
        ::tcsetattr(0, TCSANOW, &savedTerminal);
        // The terminal shows the line end of Enter (ECHONL); Ctrl+D shows
        // none, and what follows would stand on the prompt's line.
        if (!endedByLineEnd) (void)WriteOutput(2, "\n", 1);
    }
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
    return read;
}

#endif

}  // namespace trelo::cli
