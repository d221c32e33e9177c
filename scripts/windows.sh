#!/usr/bin/env bash
# Builds TRELO for Windows x86-64 on Debian 12 with Debian's own packages:
# MinGW-w64 compiles, Wine runs the tests, and Qt for Windows is built once
# from Debian's qt6-base source with Debian's Qt as host tools.
#
#   scripts/windows.sh          Qt (first time only), both programs, the zip
#                               and the installer (MSI)
#   scripts/windows.sh qt       only Qt for Windows, into its cache folder
#   scripts/windows.sh ets      only the ETS file libraries for Windows, into
#                               their cache folder
#   scripts/windows.sh test     the tests under Wine: the conversion tests and
#                               trelo-cli.exe against the Linux trelo-cli;
#                               with Qt for Windows in its cache also the zip
#                               and trelo.exe on a private X server, and the
#                               installer: install, use, uninstall
#
#   TRELO_LINUX_CLI  the Linux trelo-cli to compare with (default: built here)
#   TRELO_QT_MINGW   where Qt for Windows lives
#                    (default ${XDG_CACHE_HOME:-$HOME/.cache}/trelo/qt6-mingw)
#   TRELO_ETS_MINGW  where the ETS file libraries for Windows live (libzip,
#                    pugixml, nettle; built once, with zlib from Debian's
#                    libz-mingw-w64-dev) (default .../trelo/ets-mingw)
#   QT_BUILD_JOBS    compile jobs for the Qt build (default 2)
. "$(dirname "$0")/setup.sh"

CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/trelo
QT_PREFIX=${TRELO_QT_MINGW:-$CACHE/qt6-mingw}
ETS_PREFIX=${TRELO_ETS_MINGW:-$CACHE/ets-mingw}
BUILD_DIR=$ROOT/build-windows
DIST_DIR=$ROOT/dist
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
    log "Qt for Windows: building qt6-base $version into $QT_PREFIX (once: about half an hour on two free cores)"
    # A build that was cut short goes on where it stopped; configuring again
    # keeps what is built and takes up changed options.
    if [ -d "$work/src" ]; then
        log "going on with the build in $work"
    else
        rm -rf "$work"
        debian_source qt6-base "$version" "$work"
        # apt has checked the files against the archive's signed index; the
        # uploader's own signature would need the Debian keyring.
        (cd "$work" && dpkg-source -q -x ./*.dsc src >"$work/unpack.log" 2>&1) \
            || die "unpacking qt6-base failed, see $work/unpack.log"
    fi
    # Only what trelo.exe needs: Core, Gui, Widgets, the Windows platform and
    # style plugins and the JPEG reader for the splash picture. Without
    # Direct2D, Qt 6.4 leaves its DirectWrite 3 font database out of QtGui
    # while the platform plugin still uses it, so DirectWrite 3 goes too (text
    # is drawn by GDI, as before DirectWrite 3). Bundled third-party code
    # instead of the build machine's Linux libraries. Debian's repacked source
    # lacks wintab.h, so no tablet events.
    cmake -S "$work/src" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$QT_PREFIX.partial" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR="$(dirname "$(dpkg -L qt6-base-dev | grep -m 1 '/cmake/Qt6HostInfo$')")" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DBUILD_WITH_PCH=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
        -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_freetype=ON \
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

# The source package version of the Debian package that Linux builds use, so
# that both builds read ETS files with the same code.
source_version() {
    dpkg-query -W -f='${source:Version}' "$1"
}

# libzip (with Windows' own CNG for WinZip AES), pugixml, nettle and
# libdeflate, static, from Debian's sources of the versions the Linux build
# links; zlib is Debian's libz-mingw-w64-dev. A few minutes on two cores.
build_ets_libraries() {
    if [ -f "$ETS_PREFIX/lib/pkgconfig/libzip.pc" ] && [ -f "$ETS_PREFIX/lib/pkgconfig/libdeflate.pc" ]; then
        log "ETS libraries for Windows: $ETS_PREFIX (cached)"
        return 0
    fi
    local work=$CACHE/ets-mingw-work partial=$ETS_PREFIX.partial started=$SECONDS package
    log "ETS libraries for Windows: building libzip, pugixml, nettle and libdeflate into $ETS_PREFIX (once)"
    rm -rf "$work" "$partial"
    mkdir -p "$work"
    debian_source pugixml "$(source_version libpugixml-dev)" "$work/pugixml"
    debian_source nettle "$(source_version nettle-dev)" "$work/nettle"
    debian_source libzip "$(source_version libzip-dev)" "$work/libzip"
    debian_source libdeflate "$(source_version libdeflate-dev)" "$work/libdeflate"
    for package in pugixml nettle libzip libdeflate; do
        (cd "$work/$package" && dpkg-source -q -x ./*.dsc src >"$work/$package.log" 2>&1) \
            || die "unpacking $package failed, see $work/$package.log"
    done
    local cmake_common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
                        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$partial"
                        -DCMAKE_INSTALL_LIBDIR=lib)
    { cmake -S "$work/pugixml/src" -B "$work/pugixml/build" "${cmake_common[@]}" -DPUGIXML_BUILD_TESTS=OFF \
        && cmake --build "$work/pugixml/build" && cmake --install "$work/pugixml/build"; } >>"$work/pugixml.log" 2>&1 \
        || die "building pugixml failed, see $work/pugixml.log"
    # Only the symmetric parts (hogweed would need GMP): PBKDF2, SHA-256, base64.
    { cd "$work/nettle/src" \
        && ./configure --host="$TRIPLET" CC="$TRIPLET-gcc-posix" --prefix="$partial" --libdir="$partial/lib" \
               --disable-shared --enable-static --disable-public-key --disable-documentation --disable-openssl \
        && make -j 2 AUTOCONF=: AUTOHEADER=: SUBDIRS= libnettle.a \
        && make AUTOCONF=: AUTOHEADER=: SUBDIRS= install-headers install-static install-pkgconfig; } \
        >>"$work/nettle.log" 2>&1 \
        || die "building nettle failed, see $work/nettle.log"
    # Its Makefile names the MinGW archive libdeflatestatic.lib, which -ldeflate
    # does not find: installed by hand as libdeflate.a.
    { cd "$work/libdeflate/src" \
        && make -j 2 CC="$TRIPLET-gcc-posix" AR="$TRIPLET-ar" DISABLE_SHARED=1 libdeflatestatic.lib \
        && install -d "$partial/lib/pkgconfig" "$partial/include" \
        && install -m644 libdeflatestatic.lib "$partial/lib/libdeflate.a" \
        && install -m644 libdeflate.h "$partial/include/" \
        && sed -e "s|@PREFIX@|$partial|" -e "s|@LIBDIR@|$partial/lib|" -e "s|@INCDIR@|$partial/include|" \
               -e "s|@VERSION@|$(sed -n 's/#define LIBDEFLATE_VERSION_STRING.*"\(.*\)"/\1/p' libdeflate.h)|" \
               libdeflate.pc.in >"$partial/lib/pkgconfig/libdeflate.pc"; } \
        >>"$work/libdeflate.log" 2>&1 \
        || die "building libdeflate failed, see $work/libdeflate.log"
    cd "$ROOT"
    { cmake -S "$work/libzip/src" -B "$work/libzip/build" "${cmake_common[@]}" \
          -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
          -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
          -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
        && cmake --build "$work/libzip/build" && cmake --install "$work/libzip/build"; } >>"$work/libzip.log" 2>&1 \
        || die "building libzip failed, see $work/libzip.log"
    rm -rf "$ETS_PREFIX"
    mv "$partial" "$ETS_PREFIX"
    sed -i "s|$partial|$ETS_PREFIX|g" "$ETS_PREFIX"/lib/pkgconfig/*.pc
    rm -rf "$work"
    log "ETS libraries for Windows built in $((SECONDS - started)) s"
}

windows_dll_exists() {
    local wine_dlls
    # API sets are names that Windows itself resolves to its own DLLs.
    case ${1,,} in api-ms-win-*|ext-ms-win-*) return 0 ;; esac
    for wine_dlls in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows; do
        [ -n "$(find "$wine_dlls" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null)" ] && return 0
    done
    return 1
}

# Where a DLL that is not part of Windows comes from: Qt or the MinGW runtime.
dll_source() {
    local folder
    for folder in "$QT_PREFIX/bin" \
                  "$(dirname "$("$TRIPLET-g++-posix" -print-file-name=libstdc++-6.dll)")" \
                  "/usr/$TRIPLET/lib"; do
        [ -f "$folder/$1" ] && { echo "$folder/$1"; return 0; }
    done
    return 1
}

# Copies every DLL that the programs and plugins in $1 need, and the DLLs
# those need, except Windows' own.
deploy_dlls() {
    local stage=$1 file dll source
    local -A seen=()
    local queue=()
    mapfile -t queue < <(find "$stage" -name '*.exe' -o -name '*.dll')
    while [ ${#queue[@]} -gt 0 ]; do
        file=${queue[0]}
        queue=("${queue[@]:1}")
        for dll in $("$TRIPLET-objdump" -p "$file" | awk '/DLL Name:/ { print $3 }'); do
            [ -n "${seen[${dll,,}]:-}" ] && continue
            seen[${dll,,}]=1
            if source=$(dll_source "$dll"); then
                cp "$source" "$stage/"
                queue+=("$stage/$dll")
            elif ! windows_dll_exists "$dll"; then
                die "$(basename "$file") needs $dll, which is neither Qt's, MinGW's nor Windows' own"
            fi
        done
    done
}

build_linux_reference() {
    [ -n "${TRELO_LINUX_CLI:-}" ] && return 0
    log "trelo-cli for Linux, to compare with"
    cmake -S "$ROOT" -B "$ROOT/build-linux-cli" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRELO_BUILD_GUI=OFF \
        -DTRELO_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$ROOT/build-linux-cli" --target trelo-cli
    TRELO_LINUX_CLI=$ROOT/build-linux-cli/cli/trelo-cli
}

test_cli() {
    build_linux_reference
    log "trelo-cli.exe and the conversion tests under Wine"
    build_ets_libraries
    cmake --preset windows-cli -DTRELO_LINUX_CLI="$TRELO_LINUX_CLI" -DTRELO_ETS_MINGW="$ETS_PREFIX" >/dev/null
    cmake --build --preset windows-cli
    ctest --preset windows-cli
}

build_programs() {
    log "trelo.exe and trelo-cli.exe"
    local started=$SECONDS
    build_ets_libraries
    cmake --preset windows -DTRELO_QT_MINGW="$QT_PREFIX" -DTRELO_ETS_MINGW="$ETS_PREFIX" >/dev/null
    cmake --build --preset windows
    log "built in $((SECONDS - started)) s"
    # The version as CMake read it from project(), for the zip's name and the
    # tests.
    VERSION=$(cat "$BUILD_DIR/version.txt")
    ZIP=$DIST_DIR/trelo-$VERSION-windows-x64.zip
    MSI=$DIST_DIR/trelo-$VERSION-windows-x64.msi
}

# The zip holds one folder: both programs, the Qt and MinGW runtime DLLs, and
# the plugins trelo.exe loads, beside it where Qt looks first.
pack() {
    local name=trelo-$VERSION-windows-x64 package=$BUILD_DIR/package
    local stage=$package/$name
    rm -rf "$package"
    mkdir -p "$stage/platforms" "$stage/imageformats" "$stage/styles" "$DIST_DIR"
    cp "$BUILD_DIR/app/trelo.exe" "$BUILD_DIR/cli/trelo-cli.exe" "$stage/"
    cp "$QT_PREFIX/plugins/platforms/qwindows.dll" "$stage/platforms/"
    cp "$QT_PREFIX/plugins/imageformats/qjpeg.dll" "$stage/imageformats/"
    cp "$QT_PREFIX/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
    deploy_dlls "$stage"
    find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec "$TRIPLET-strip" --strip-unneeded {} +
    add_licences "$stage"
    rm -f "$ZIP"
    (cd "$package" && zip -q -r -9 -X "$ZIP" "$name")
    log "$ZIP: $(du -k "$ZIP" | cut -f1) KiB"
    unzip -l "$ZIP" | sed -n '4,$p'
}

# LICENSE.txt and THIRD-PARTY-NOTICES.txt beside the programs.
add_licences() {
    "$ROOT/packaging/windows/write_notices.sh" "$1" "$VERSION" "$BUILD_DIR" \
        || die "the third-party notices could not be written"
}

# The installer, from the folder that the zip holds.
make_msi() {
    local stage=$BUILD_DIR/package/trelo-$VERSION-windows-x64
    log "the installer"
    rm -f "$MSI"
    "$ROOT/packaging/windows/make_msi.sh" "$stage" "$VERSION" "$MSI" || die "the installer could not be made"
    log "$MSI: $(du -k "$MSI" | cut -f1) KiB"
}

# The installer under Wine: a silent install, the installed programs (the
# window smoke test on the installed folder), a silent uninstall.
test_msi() {
    log "the installer under Wine"
    TRELO_VERSION=$VERSION "$ROOT/tests/packaging/msi_test.sh" "$MSI" "$BUILD_DIR/tests/windows/version_record.exe" \
        "$BUILD_DIR/test-results/screenshots/installed"
}

test_window() {
    if [ ! -f "$QT_PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ]; then
        log "trelo.exe smoke test and installer test skipped: no Qt for Windows in $QT_PREFIX (scripts/windows.sh qt builds it once)"
        return 0
    fi
    build_programs
    pack
    # The context menu's words are read off the screen.
    install_packages tesseract-ocr tesseract-ocr-deu
    log "trelo.exe under Wine on a private X server"
    TRELO_VERSION=$VERSION "$ROOT/tests/windows/window_smoke_test.sh" "$ZIP" "$BUILD_DIR/tests/windows/version_record.exe" \
        "$BUILD_DIR/test-results/screenshots"
    # The listing first: grep -q stops reading early, which pipefail would
    # count as a failure of unzip.
    local listing
    listing=$(unzip -Z1 "$ZIP")
    for file in LICENSE.txt THIRD-PARTY-NOTICES.txt; do
        grep -q "/$file\$" <<<"$listing" || die "the zip lacks $file"
    done
    make_msi
    test_msi
}

case ${1:-all} in
    qt)
        install_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
        build_qt ;;
    ets)
        install_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
        build_ets_libraries ;;
    test)
        install_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        test_cli
        test_window ;;
    all)
        install_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
        build_qt
        build_programs
        pack
        make_msi ;;
    *) die "unknown stage: $1 (use qt, ets, test or nothing)" ;;
esac
