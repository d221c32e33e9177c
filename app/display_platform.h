// How the program meets the display, settled before the application object
// exists because Qt reads it from the environment as it starts.
#pragma once

#include <string>

namespace trelo::app {

// On a desktop that offers both Wayland and X11 (Xwayland, DISPLAY set), X11
// is preferred: only there can a window ask for its place on screen and to
// stay above the others; a Wayland compositor decides both itself. A
// platform that the user chose (QT_QPA_PLATFORM, -platform) is left alone.
// On Windows, Qt is asked to tell AltGr from Ctrl+Alt.
//
// Sizes follow the designed metrics, scaled by the screen's resolution as the
// window lays itself out, so Qt's own scaling by resolution stays off, unless
// the user set a scale for Qt.
void ChooseDisplayPlatform(int argc, char* argv[]);

// The one line that tells the user why no window could be opened, naming
// the window system or display that the arguments and the environment ask
// for. Read before ChooseDisplayPlatform, which sets the environment itself.
[[nodiscard]] std::string NoDisplayText(int argc, char* argv[]);

}  // namespace trelo::app
