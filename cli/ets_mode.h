// trelo-cli --ets: listing the group addresses of ETS exports and projects in
// every notation, converting a whole file to another address style, merging
// several into one, or naming the addresses that several share (--check).
#pragma once

#include "cli/arguments.h"

namespace trelo::cli {

// Runs the ETS file mode for options with `etsFiles`; returns the exit status:
// 0 done, 1 bad rows (each named as FILE:LINE: what, nothing written), files
// that conflict, or --check found shared addresses, 2 a file that is no
// export, could not be read or written, given twice, or a password that does
// not open the project.
[[nodiscard]] int RunEtsMode(const Options& options);

}  // namespace trelo::cli
