#!/usr/bin/env bash
# Installs the build into a scratch prefix and packs it as a .deb, then checks
# what a user's system would receive.
#   install_test.sh <build folder> <version it must carry>
set -u
BUILD=$1
VERSION=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
check_true() {
    local what=$1
    shift
    if "$@" >"$WORK/out" 2>&1; then echo "ok    $what"; else echo "FAIL  $what"; cat "$WORK/out"; FAILURES=$((FAILURES + 1)); fi
}

PREFIX=$WORK/prefix
check_true "cmake --install" cmake --install "$BUILD" --prefix "$PREFIX"
for file in bin/trelo bin/trelo-cli share/applications/org.trelo.Trelo.desktop share/metainfo/org.trelo.Trelo.metainfo.xml \
            share/icons/hicolor/scalable/apps/trelo.svg share/icons/hicolor/32x32/apps/trelo.png \
            share/icons/hicolor/256x256/apps/trelo.png share/man/man1/trelo.1.gz share/man/man1/trelo-cli.1.gz \
            share/bash-completion/completions/trelo-cli share/zsh/vendor-completions/_trelo-cli \
            share/fish/vendor_completions.d/trelo-cli.fish share/doc/trelo/copyright share/doc/trelo/changelog.gz; do
    check_true "installs $file" test -s "$PREFIX/$file"
done
check_true "desktop-file-validate accepts the launcher" desktop-file-validate "$PREFIX/share/applications/org.trelo.Trelo.desktop"
# Pedantic, but for the capital letters of the id, which the desktop file's
# name carries.
check_true "appstreamcli accepts the metainfo" sh -c "appstreamcli validate --pedantic --no-net '$PREFIX/share/metainfo/org.trelo.Trelo.metainfo.xml' >'$WORK/appstream' 2>&1;
    status=\$?; grep -E '^[EWIP]: ' '$WORK/appstream' | grep -v 'cid-contains-uppercase-letter' && { cat '$WORK/appstream'; exit 1; }; exit \$status"
check_true "the metainfo names the MIT licence and this release" sh -c "grep -q '<project_license>MIT</project_license>' '$PREFIX/share/metainfo/org.trelo.Trelo.metainfo.xml' &&
    grep -q '<release version=\"$("$PREFIX/bin/trelo-cli" --version)\"' '$PREFIX/share/metainfo/org.trelo.Trelo.metainfo.xml'"
check_true "installed trelo-cli converts" sh -c "[ \"\$('$PREFIX/bin/trelo-cli' 1/2/3)\" = \"\$(printf '0A03\t1/515\t1/2/3\t1/2/3')\" ]"
check_true "installed trelo-cli is version $VERSION" sh -c "[ \"\$('$PREFIX/bin/trelo-cli' --version)\" = '$VERSION' ]"

check_true "cpack builds a .deb" cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/deb"
DEB=$(ls "$WORK"/deb/*.deb 2>/dev/null | head -n 1)
check_true "the .deb is version $VERSION" sh -c "dpkg-deb -f '$DEB' Version | grep -qxF '$VERSION'"
check_true "the .deb depends on Qt's widgets" sh -c "dpkg-deb -f '$DEB' Depends | grep -q libqt6widgets6"
check_true "the .deb unpacks" dpkg-deb -x "$DEB" "$WORK/root"
check_true "the packed trelo-cli runs" "$WORK/root/usr/bin/trelo-cli" 0a03
# The packed window program starts and keeps running until it is stopped.
QT_QPA_PLATFORM=offscreen timeout 2 "$WORK/root/usr/bin/trelo" >/dev/null 2>&1
check_true "the packed trelo starts and runs" test $? -eq 124

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed"; exit 1; }
