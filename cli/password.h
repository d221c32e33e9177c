// The password of a protected ETS project: read from the file that
// --password-file names, or asked for on the terminal without echo. Never an
// argument of its own, since every user of the machine can read a process's
// arguments; never written anywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trelo::cli {

struct PasswordRead {
    std::optional<std::string> password;
    std::string error;  // why there is none, for a message; empty when there is one
};

// The first line of `path` ("-": standard input) without its line end.
[[nodiscard]] PasswordRead ReadPasswordFile(std::string_view path);

// True when standard input is a terminal (on Windows a console): only then
// is the user asked.
[[nodiscard]] bool StandardInputIsTerminal();

// Writes `prompt` to standard error and reads one line from the terminal on
// standard input with echo switched off, switching it back on afterwards.
[[nodiscard]] PasswordRead PromptForPassword(std::string_view prompt);

}  // namespace trelo::cli
