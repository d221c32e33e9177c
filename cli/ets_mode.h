// trelo-cli --ets: listing the group addresses of an ETS export or project in
// every notation, or converting the whole file to another address style.
#pragma once

#include "cli/arguments.h"

namespace trelo::cli {

// Runs the ETS file mode for options with `etsFiles`; returns the exit status:
// 0 done, 1 bad rows (each named as FILE:LINE: what, nothing written), 2 a
// file that is no export, could not be read or written, or a password that
// does not open the project.
[[nodiscard]] int RunEtsMode(const Options& options);

}  // namespace trelo::cli
