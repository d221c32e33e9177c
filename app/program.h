// The whole program behind main(), so that a test build can run it with a
// splash timer that the system refuses.
#pragma once

#include "app/unit1.h"

namespace trelo::app {

// Answers --help and --version on standard output without a display; else
// opens the splash and the main window and runs the event loop until the main
// window closes. `startTimer` starts the splash's timer. Returns the exit
// status: 0 after the main window closed, 1 when no display could be opened
// (one line on standard error says so) or start-up failed (an error box says
// why), 1 also when the help or version could not be written.
[[nodiscard]] int RunProgram(int argc, char* argv[], TimerStart startTimer);

}  // namespace trelo::app
