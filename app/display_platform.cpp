#include "app/display_platform.h"

#include <QByteArray>
#include <QtGlobal>
#include <string_view>

namespace trelo::app {

namespace {

// Qt for Windows has one platform, and under Wine DISPLAY is set all the same.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
constexpr bool kOffersX11AndWayland = true;
#else
constexpr bool kOffersX11AndWayland = false;
#endif

bool IsSet(const char* name) { return !qEnvironmentVariableIsEmpty(name); }

bool PlatformOnCommandLine(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform") return true;
    }
    return false;
}

}  // namespace

void ChooseDisplayPlatform(int argc, char* argv[]) {
    if (kOffersX11AndWayland && IsSet("DISPLAY") && !IsSet("QT_QPA_PLATFORM") && !PlatformOnCommandLine(argc, argv)) {
        // Wayland stays as the fallback when the X server cannot be reached.
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    }
    const bool userScales = IsSet("QT_ENABLE_HIGHDPI_SCALING") || IsSet("QT_SCALE_FACTOR") ||
                            IsSet("QT_SCREEN_SCALE_FACTORS") || IsSet("QT_USE_PHYSICAL_DPI");
    if (!userScales) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

}  // namespace trelo::app
