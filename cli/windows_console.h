// Standard streams on Windows behave as on Linux: bytes in and out unchanged
// (no CR added before LF, Ctrl+Z is no end of input) and UTF-8 text shown
// correctly in a console. Elsewhere these do nothing.
#pragma once

#include <cstdio>
#include <string_view>

namespace trelo::cli {

// Puts standard input, output and error into binary mode. Call first in main.
void UseBinaryStandardStreams();

enum class ConsoleWrite { NotAConsole, Written, Failed };

// When `stream` is stdout or stderr and that is a console, writes the UTF-8
// `text` to the console as Unicode. NotAConsole for files and pipes (and
// always outside Windows): the caller writes the bytes itself.
ConsoleWrite WriteIfConsole(std::FILE* stream, std::string_view text);

}  // namespace trelo::cli
