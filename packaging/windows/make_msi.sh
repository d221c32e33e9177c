#!/usr/bin/env bash
# Makes the TRELO installer with Debian's wixl from the folder that the zip
# holds (the programs, DLLs, plugins, LICENSE.txt, THIRD-PARTY-NOTICES.txt).
#   make_msi.sh FOLDER VERSION OUTPUT.msi
set -euo pipefail
STAGE=$(cd "$1" && pwd)
VERSION=$2
OUTPUT=$(realpath -m "$3")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
die() { printf 'make_msi.sh: %s\n' "$*" >&2; exit 1; }
[ -f "$STAGE/trelo.exe" ] || die "no trelo.exe in $STAGE"
command -v wixl >/dev/null || die "wixl is missing (Debian package wixl)"

# Windows Installer versions have three parts: 1.6 is 1.6.0.
case $VERSION in
    *.*.*) msi_version=$VERSION ;;
    *.*) msi_version=$VERSION.0 ;;
    *) msi_version=$VERSION.0.0 ;;
esac

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# wixl takes the files' paths relative to where it runs.
ln -s "$STAGE" "$WORK/stage"
cp "$ROOT/resources/trelo.ico" "$WORK/trelo.ico"
cd "$WORK"
# Every file but trelo.exe, which trelo.wxs holds with its shortcut; sorted,
# so that the same folder gives the same tables.
(cd stage/ && find . -type f ! -path ./trelo.exe | sed 's|^\./|stage/|' | LC_ALL=C sort) |
    wixl-heat -p stage/ --directory-ref INSTALLDIR --component-group ProgramFiles --var var.SourceDir --win64 \
    >files.wxs
wixl -a x64 -D Version="$msi_version" -D SourceDir=stage -D Win64=yes -D Icon=trelo.ico \
    -o "$OUTPUT.partial" "$HERE/trelo.wxs" files.wxs || die "wixl failed"
mv "$OUTPUT.partial" "$OUTPUT"
