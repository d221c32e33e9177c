// Standard streams on Windows behave as on Linux: bytes in and out unchanged
// (no CR added before LF, Ctrl+Z is no end of input) and UTF-8 text shown
// correctly in a console. Elsewhere these do nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace trelo::cli {

// Puts standard input, output and error into binary mode. Call first in main.
void UseBinaryStandardStreams();

// read(2) for the line reader. When `fd` is standard input and that is a
// console, the typed text arrives as UTF-8 whatever the console's code page,
// and a line that begins with Ctrl+Z ends the input, as in other Windows
// programs; files and pipes are read as they are, a Ctrl+Z byte included.
ssize_t ReadInput(int fd, char* buffer, std::size_t size);

enum class ConsoleWrite { NotAConsole, Written, Failed };

// When `stream` is stdout or stderr and that is a console, writes the UTF-8
// `text` to the console as Unicode. NotAConsole for files and pipes (and
// always outside Windows): the caller writes the bytes itself.
ConsoleWrite WriteIfConsole(std::FILE* stream, std::string_view text);

// write(2) for standard output and error. A pipe whose reader has gone fails
// with EPIPE, as on Linux; on Windows the C runtime would say EINVAL or EBADF.
ssize_t WriteOutput(int fd, const char* bytes, std::size_t size);

}  // namespace trelo::cli
