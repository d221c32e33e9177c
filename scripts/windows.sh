#!/usr/bin/env bash
# Builds TRELO for Windows x86-64 on Debian 12 with Debian's own packages:
# MinGW-w64 compiles, Wine runs the tests, and Qt for Windows is built once
# from Debian's qt6-base source with Debian's Qt as host tools.
#
#   scripts/windows.sh          Qt (first time only), both programs, the zip
#   scripts/windows.sh qt       only Qt for Windows, into its cache folder
#   scripts/windows.sh cli      only trelo-cli.exe and the conversion tests,
#                               which need no Qt
#
#   TRELO_QT_MINGW   where Qt for Windows lives
#                    (default ${XDG_CACHE_HOME:-$HOME/.cache}/trelo/qt6-mingw)
#   QT_BUILD_JOBS    compile jobs for the Qt build (default 2)
. "$(dirname "$0")/setup.sh"

CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/trelo
QT_PREFIX=${TRELO_QT_MINGW:-$CACHE/qt6-mingw}
BUILD_DIR=$ROOT/build-windows
DIST_DIR=$ROOT/dist
VERSION=$(sed -n 's/^project(trelo VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
ZIP=$DIST_DIR/trelo-$VERSION-windows-x64.zip
TRIPLET=x86_64-w64-mingw32

log() { printf '== %s\n' "$*"; }
die() { printf 'windows.sh: %s\n' "$*" >&2; exit 1; }

# Fetches a Debian source package of exactly the given version into $2 without
# touching the system's apt configuration: a private source list and state.
debian_source() {
    local package=$1 version=$2 dest=$3 apt_dir=$CACHE/apt-src
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dest"
    cat >"$apt_dir/sources.list" <<EOF
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
    local apt=(apt-get -q -o "Dir::Etc::SourceList=$apt_dir/sources.list"
               -o Dir::Etc::SourceParts=/nonexistent -o "Dir::State::Lists=$apt_dir/lists"
               -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User="$(id -un)")
    "${apt[@]}" update >/dev/null
    (cd "$dest" && "${apt[@]}" source --download-only "$package=$version" >/dev/null)
}

# Qt's host tools (moc, rcc, uic) come from Debian's Qt, so the Windows Qt
# must be the very same version.
build_qt() {
    if [ -f "$QT_PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ]; then
        log "Qt for Windows: $QT_PREFIX (cached)"
        return 0
    fi
    local version work started
    version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    work=$CACHE/qt6-mingw-work
    started=$(date +%s)
    log "Qt for Windows: building qt6-base $version into $QT_PREFIX (once; 25-60 minutes)"
    rm -rf "$work"
    debian_source qt6-base "$version" "$work"
    (cd "$work" && dpkg-source -q -x ./*.dsc src >/dev/null)
    patch_qt_source "$work/src"
    # Only what trelo.exe needs: Core, Gui, Widgets, the Windows platform and
    # style plugins and the JPEG reader for the splash picture. Bundled
    # third-party code instead of the build machine's Linux libraries.
    cmake -S "$work/src" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$QT_PREFIX.partial" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DBUILD_WITH_PCH=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
        -DFEATURE_system_md4c=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF \
        >"$work/configure.log" 2>&1 || die "configuring Qt failed, see $work/configure.log"
    nice -n 19 cmake --build "$work/build" -j "${QT_BUILD_JOBS:-2}" >"$work/build.log" 2>&1 \
        || die "building Qt failed, see $work/build.log"
    cmake --install "$work/build" >"$work/install.log" 2>&1 \
        || die "installing Qt failed, see $work/install.log"
    rm -rf "$QT_PREFIX"
    mv "$QT_PREFIX.partial" "$QT_PREFIX"
    rm -rf "$work"
    log "Qt for Windows built in $(( ($(date +%s) - started) / 60 )) minutes"
}

# Debian's repacked source cannot build for Windows without OpenGL unchanged.
patch_qt_source() {
    :
}

case ${1:-all} in
    qt) install_packages "${WINDOWS_PACKAGES[@]}"; build_qt ;;
    *) die "unknown stage: $1 (use qt, cli or nothing)" ;;
esac
