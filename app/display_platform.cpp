#include "app/display_platform.h"

#include <QByteArray>
#include <QtGlobal>
#include <string_view>

namespace trelo::app {

namespace {

bool IsSet(const char* name) { return !qEnvironmentVariableIsEmpty(name); }

bool PlatformOnCommandLine(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform") return true;
    }
    return false;
}

// The platform, with its options, for when the user chose none; null for
// Qt's own choice.
const char* PreferredPlatform() {
#if defined(Q_OS_WIN)
    // Windows sends AltGr as Ctrl+Alt. Asked to, Qt tells AltGr apart as a
    // group switch, as on X11, so that Alt with a letter types nothing while
    // AltGr still types.
    return "windows:altgr";
#elif defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Wayland stays as the fallback when the X server cannot be reached.
    return IsSet("DISPLAY") ? "xcb;wayland" : nullptr;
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

}  // namespace trelo::app
