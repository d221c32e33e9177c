# Sourced by start.sh and test.sh: installs what is missing from Debian's
# packages and builds the project. Safe to run again: it installs only what
# is missing and rebuilds only what changed.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

# What building and running the program needs; Liberation Sans is the
# window's font, and Qt's own texts come in German. help2man makes the
# manual pages.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev libx11-dev libxcb1-dev libpugixml-dev
                libzip-dev nettle-dev zlib1g-dev libdeflate-dev
                nlohmann-json3-dev libgtest-dev libbenchmark-dev fonts-dejavu-core fonts-liberation2
                qt6-translations-l10n help2man)
# What the tests need besides: a private X server with two window managers
# (xfwm4 with its settings daemon on a D-Bus session), the resolution set
# with xrdb, a Wayland compositor with Xwayland and Qt's Wayland backend
# (which the program must not pick there), keyboard and clipboard tools,
# keyboard layouts, screenshots, pkill, the desktop-file validators, the
# Debian packager with the `file` that CPack's DEB generator runs, lintian,
# man, the shells whose completions are tested, and clang with its sanitizer
# and fuzzer runtimes; zip and 7z encrypt the protected ETS projects that the
# tests make.
TEST_PACKAGES=(xvfb openbox xfwm4 xfconf dbus x11-xserver-utils mutter xwayland qt6-wayland xdotool xclip wmctrl
               x11-utils x11-xkb-utils imagemagick procps desktop-file-utils appstream dpkg-dev file clang
               libclang-rt-14-dev zip p7zip-full lintian man-db bash-completion zsh fish git)
# Cross-building for Windows and running the result under Wine; the
# installer is made with wixl and read back with msitools.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 googletest
                  dpkg-dev perl zip unzip libz-mingw-w64-dev m4 wixl msitools)

install_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# Every core of this machine for compiling, unless CMAKE_BUILD_PARALLEL_LEVEL
# says otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

build() {
    cmake --preset default >/dev/null
    cmake --build --preset default
}
