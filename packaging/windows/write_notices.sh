#!/usr/bin/env bash
# Writes LICENSE.txt and THIRD-PARTY-NOTICES.txt into the folder that a
# Windows package ships: what of others' software it carries, under which
# licence and where its source is, then Debian's copyright file of each
# source package (which names every holder and licence, also of the code that
# Qt bundles), then the full text of every licence that those files name from
# /usr/share/common-licenses. Both with Windows' line ends.
#   write_notices.sh FOLDER VERSION BUILD-FOLDER
# BUILD-FOLDER is the Windows build: the libraries that its programs link
# decide which of the ETS file libraries are listed.
set -euo pipefail
STAGE=$1
VERSION=$2
BUILD=$3
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$STAGE/THIRD-PARTY-NOTICES.txt
die() { printf 'write_notices.sh: %s\n' "$*" >&2; exit 1; }

# The version of the source package that a binary package was built from.
version_of() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || die "$1 is not installed: its version goes into the notices"; }
QT_VERSION=$(version_of qt6-base-dev)
GCC_VERSION=$(version_of gcc-mingw-w64-base)
MINGW_VERSION=$(version_of mingw-w64-common)
JSON_VERSION=$(version_of nlohmann-json3-dev)
[ -f "$BUILD/build.ninja" ] || die "no Windows build in $BUILD"
LINKED=$(grep -h 'LINK_LIBRARIES' "$BUILD/build.ninja" || true)
QT_FILES=$(cd "$STAGE" && find . \( -iname 'qt6*.dll' -o -path './*/*.dll' \) | sed 's|^\./||' | sort | tr '\n' ' ')
[ -n "$QT_FILES" ] || die "no Qt DLLs in $STAGE"

# Debian's copyright files to append, as "binary package:source package".
COPYRIGHTS=(libqt6core6:qt6-base gcc-mingw-w64-base:gcc-mingw-w64 mingw-w64-common:mingw-w64
            nlohmann-json3-dev:nlohmann-json3)

{
    title="Third-party notices for TRELO $VERSION for Windows"
    printf '%s\n%s\n' "$title" "${title//?/=}"
    cat <<EOF

TRELO itself is under the MIT licence in LICENSE.txt (copyright The TRELO
developers). Beside it, this package carries the software of others listed
here, each under its own licence. Debian's copyright file of each source
package follows the list, then the full texts of the licences they name.

1. Qt ${QT_VERSION%%+*}: Qt Core, Qt Gui, Qt Widgets and the plugins trelo.exe loads

   Files: $QT_FILES

   Licence: GNU Lesser General Public License version 3 (LGPL-3.0-only),
   which adds its permissions to the GNU General Public License version 3;
   both texts are at the end of this file. Qt holds code of others as well,
   under the licences that Debian's copyright file of qt6-base below lists
   (zlib, PCRE2, libpng, libjpeg-turbo, FreeType, HarfBuzz,
   double-conversion and more).

   These DLLs are Qt as its makers publish it, not modified, only built. They
   are separate files that trelo.exe loads when it starts, so you may replace
   them with your own build of Qt ${QT_VERSION%%+*} made with the same MinGW-w64
   compiler: put your Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and plugins in
   their place.

   Source: Debian's source package qt6-base, version $QT_VERSION, as
   Debian 12 (bookworm) publishes it: "apt-get source qt6-base=$QT_VERSION"
   on Debian 12, or https://snapshot.debian.org/package/qt6-base/$QT_VERSION/.
   scripts/windows.sh in TRELO's source builds it unchanged (its function
   build_qt names every configure option) with Debian's MinGW-w64
   cross-compiler, and with Debian's own Qt $QT_VERSION as host tools.

2. The MinGW-w64 runtime

   libstdc++-6.dll and libgcc_s_seh-1.dll, also linked into trelo-cli.exe:
   GCC's C++ library and its runtime support library, from Debian's
   gcc-mingw-w64 $GCC_VERSION, under the GNU General Public License
   version 3 with the GCC Runtime Library Exception version 3.1, whose text
   is in Debian's copyright file of gcc-mingw-w64 below.
   Source: Debian's source package gcc-mingw-w64, version $GCC_VERSION.

   libwinpthread-1.dll, also linked into trelo-cli.exe, and the start-up code
   in each .exe: winpthreads and the MinGW-w64 runtime from Debian's
   mingw-w64 $MINGW_VERSION, under the licences that Debian's copyright file of
   mingw-w64 below lists (winpthreads: an MIT licence).
   Source: Debian's source package mingw-w64, version $MINGW_VERSION.

3. JSON for Modern C++ (nlohmann/json) $JSON_VERSION, in trelo-cli.exe

   Copyright 2013-2022 Niels Lohmann, under the MIT licence; see Debian's
   copyright file of nlohmann-json3 below.
EOF
    # The libraries of the ETS file modes, each when the build links it.
    number=4
    while IFS=';' read -r name pattern dlls binary source licence; do
        grep -qiE "$pattern" <<<"$LINKED" || continue
        # Linked into trelo-cli.exe, or a DLL of its own beside it.
        shipped=$(cd "$STAGE" && find . -maxdepth 1 -iname "$dlls" | sed 's|^\./||' | sort | tr '\n' ' ')
        where="in trelo-cli.exe"
        [ -z "$shipped" ] || where="in ${shipped% }, which trelo-cli.exe uses"
        printf '\n%d. %s %s, %s\n\n' "$number" "$name" "$(version_of "$binary")" "$where"
        printf 'Licence: %s. See the copyright file of %s below.\n' "$licence" "$source" |
            fold -s -w 72 | sed 's/ *$//; s/^/   /'
        printf '   Source: Debian'"'"'s source package %s, version %s.\n' "$source" "$(version_of "$binary")"
        COPYRIGHTS+=("$binary:$source")
        number=$((number + 1))
    done <<'TABLE'
libzip;libzip;libzip*.dll;libzip4;libzip;BSD-3-Clause
pugixml;pugixml;libpugixml*.dll;libpugixml1v5;pugixml;MIT
libdeflate;(-ldeflate|libdeflate\.a);libdeflate*.dll;libdeflate0;libdeflate;MIT
Nettle;nettle;libnettle*.dll;libnettle8;nettle;LGPL-3.0-or-later or GPL-2.0-or-later, at your choice. Where it is linked into trelo-cli.exe, TRELO's source and scripts/windows.sh, which builds both, let you link trelo-cli.exe again with a changed Nettle
zlib;(^|[ =])(-lz|[^ ]*/libz(\.dll)?\.a|[^ ]*/zlib[^ /]*\.a)( |$);zlib1.dll;libz-mingw-w64-dev;libz-mingw-w64;Zlib
TABLE

} >"$OUT.partial"

# Every DLL that ships is named in the list above, so that none comes
# without its licence.
for dll in $(cd "$STAGE" && find . -iname '*.dll' | sed 's|^\./||'); do
    grep -qF -- "$dll" "$OUT.partial" || die "$dll ships, but the notices do not say whose it is"
done

{
    for entry in "${COPYRIGHTS[@]}"; do
        file=/usr/share/doc/${entry%%:*}/copyright
        [ -f "$file" ] || die "no $file for the notices"
        printf '\n\n======== Debian'"'"'s copyright file of %s ========\n\n' "${entry#*:}"
        cat "$file"
    done
} >>"$OUT.partial"

# The licence texts that the copyright files point to on a Debian system,
# each once (GPL is GPL-3, LGPL is LGPL-3).
seen=" "
for name in $(grep -oE '/usr/share/common-licenses/[A-Za-z0-9+-]+(\.[0-9]+)?' "$OUT.partial" | sort -u); do
    file=$(readlink -f "$name")
    [ -f "$file" ] || die "no $name for the notices"
    case $seen in *" $file "*) continue ;; esac
    seen="$seen$file "
    printf '\n\n======== %s (%s on Debian) ========\n\n' "$(basename "$file")" "$name" >>"$OUT.partial"
    cat "$file" >>"$OUT.partial"
done

sed 's/$/\r/' "$OUT.partial" >"$OUT"
rm -f "$OUT.partial"
sed 's/$/\r/' "$ROOT/LICENSE" >"$STAGE/LICENSE.txt"
