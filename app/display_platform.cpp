#include "app/display_platform.h"

#include <QByteArray>
#include <QtGlobal>
#include <string_view>

namespace trelo::app {

namespace {

bool IsSet(const char* name) { return !qEnvironmentVariableIsEmpty(name); }

// Whether Qt's option `name` (with one dash or two) is on the command line,
// and the value that follows it.
bool OptionOnCommandLine(int argc, char* argv[], std::string_view name, std::string* value = nullptr) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument(argv[i]);
        if (argument.starts_with("--")) argument.remove_prefix(1);
        if (argument.starts_with('-') && argument.substr(1) == name) {
            if (value) *value = i + 1 < argc ? argv[i + 1] : "";
            return true;
        }
    }
    return false;
}

bool PlatformOnCommandLine(int argc, char* argv[]) { return OptionOnCommandLine(argc, argv, "platform"); }

// The platform, with its options, for when the user chose none; null for
// Qt's own choice.
const char* PreferredPlatform() {
#if defined(Q_OS_WIN)
    // Windows sends AltGr as Ctrl+Alt. Asked to, Qt tells AltGr apart as a
    // group switch, as on X11, so that Alt with a letter types nothing while
    // AltGr still types.
    return "windows:altgr";
#elif defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Wayland stays as the fallback when the X server cannot be reached and
    // a Wayland desktop is there to take the window.
    if (!IsSet("DISPLAY")) return nullptr;
    return IsSet("WAYLAND_DISPLAY") ? "xcb;wayland" : "xcb";
#else
    return nullptr;
#endif
}

}  // namespace

void ChooseDisplayPlatform(int argc, char* argv[]) {
    if (!IsSet("QT_QPA_PLATFORM") && !PlatformOnCommandLine(argc, argv)) {
        if (const char* platform = PreferredPlatform()) qputenv("QT_QPA_PLATFORM", platform);
    }
    const bool userScales = IsSet("QT_ENABLE_HIGHDPI_SCALING") || IsSet("QT_SCALE_FACTOR") ||
                            IsSet("QT_SCREEN_SCALE_FACTORS") || IsSet("QT_USE_PHYSICAL_DPI");
    if (!userScales) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

std::string NoDisplayText(int argc, char* argv[]) {
    std::string platform;
    if (OptionOnCommandLine(argc, argv, "platform", &platform) || IsSet("QT_QPA_PLATFORM")) {
        if (platform.empty()) platform = qgetenv("QT_QPA_PLATFORM").toStdString();
        return "trelo: cannot open a window: the window system \"" + platform + "\" could not be started";
    }
    std::string display;
    if (!OptionOnCommandLine(argc, argv, "display", &display)) display = qgetenv("DISPLAY").toStdString();
    const std::string withoutDisplay = " (trelo-cli converts without one)";
    if (display.empty()) return "trelo: cannot open a window: no display is set (DISPLAY is empty)" + withoutDisplay;
    return "trelo: cannot open a window on the display \"" + display + "\"" + withoutDisplay;
}

}  // namespace trelo::app
