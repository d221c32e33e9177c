#!/usr/bin/env bash
# The Debian package as a release makes it: built twice from clean clones of
# the commit in two different folders, with SOURCE_DATE_EPOCH from the commit.
# Both packages must be the same bytes (diffoscope shows where they differ),
# lintian must report no error and no warning, and the package must hold
# working manual pages and completions.
#
# Then, only where installing into this system is wanted, the package is
# installed with apt-get, which brings in what it depends on, and used as a
# user would: trelo-cli on the PATH, `man trelo-cli`, the bash completion, and
# the window on a private X server. That is so in CI (CI set, run as root, in
# a throw-away root) or when TRELO_TEST_SYSTEM_INSTALL=1 is set by root; the
# package is then removed again if it was not installed before.
#   deb_test.sh SOURCE-FOLDER
set -u
SOURCE=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() { echo "FAIL  $*"; FAILURES=$((FAILURES + 1)); }
check_true() {
    local what=$1
    shift
    if "$@" >"$WORK/out" 2>&1; then echo "ok    $what"; else fail "$what"; cat "$WORK/out"; fi
}
MAINTAINER="Jana Novak <jana.novak@example.org>"

COMMIT=$(git -C "$SOURCE" rev-parse HEAD) || { echo "FAIL  $SOURCE is no git checkout"; exit 1; }
EPOCH=$(git -C "$SOURCE" log -1 --format=%ct "$COMMIT")
[ -n "$(git -C "$SOURCE" status --porcelain --untracked-files=no)" ] &&
    echo "note  uncommitted changes in $SOURCE are not in this test: it packages commit $COMMIT"

# A clean clone built with only what the package holds, then packed. No
# compiler cache: an object made in another folder would hide a path that
# the build writes into the programs.
build_package() {
    local folder=$1
    git clone -q --no-hardlinks "$SOURCE" "$folder/src" && git -C "$folder/src" checkout -q "$COMMIT" || return 1
    (
        cd "$folder/src" || exit 1
        export SOURCE_DATE_EPOCH=$EPOCH CCACHE_DISABLE=1
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTRELO_BUILD_BENCHMARKS=OFF \
            -DTRELO_MAINTAINER="$MAINTAINER" >"$folder/configure.log" 2>&1 || { cat "$folder/configure.log"; exit 1; }
        nice -n 10 cmake --build build >"$folder/build.log" 2>&1 || { tail -n 30 "$folder/build.log"; exit 1; }
        cpack -G DEB --config build/CPackConfig.cmake -B "$folder/deb" >"$folder/cpack.log" 2>&1 || { cat "$folder/cpack.log"; exit 1; }
    )
}

started=$SECONDS
check_true "package built from a clean clone in $WORK/first" build_package "$WORK/first"
check_true "package built from a clean clone in $WORK/second/folder" build_package "$WORK/second/folder"
echo "note  two builds took $((SECONDS - started)) s"
FIRST=$(ls "$WORK"/first/deb/*.deb 2>/dev/null | head -n 1)
SECOND=$(ls "$WORK"/second/folder/deb/*.deb 2>/dev/null | head -n 1)
[ -n "$FIRST" ] && [ -n "$SECOND" ] || { fail "no .deb was made"; exit 1; }
check_true "package named trelo_VERSION_ARCH.deb" test "$(basename "$FIRST")" = "trelo_$(dpkg-deb -f "$FIRST" Version)_$(dpkg --print-architecture).deb"

if cmp -s "$FIRST" "$SECOND"; then
    echo "ok    both builds give the same bytes ($(stat -c %s "$FIRST") bytes, sha256 $(sha256sum "$FIRST" | cut -c1-16)…)"
else
    fail "the two builds differ"
    if ! command -v diffoscope >/dev/null && [ "$(id -u)" -eq 0 ]; then
        echo "note  installing diffoscope-minimal to show where"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends diffoscope-minimal >/dev/null 2>&1
    fi
    if command -v diffoscope >/dev/null; then
        diffoscope --text - "$FIRST" "$SECOND" | head -n 300
    else
        echo "(no diffoscope: install diffoscope-minimal to see the difference)"
        cmp "$FIRST" "$SECOND" | head -n 5
    fi
fi

# lintian's own tags, errors (E:) and warnings (W:) only; it says on standard
# error that it runs as root, which is no finding.
lintian "$FIRST" >"$WORK/lintian" 2>"$WORK/lintian.err"
status=$?
if grep -q '^[EW]: ' "$WORK/lintian" || [ "$status" -ne 0 ]; then
    fail "lintian reports errors or warnings (status $status)"
    cat "$WORK/lintian" "$WORK/lintian.err"
else
    echo "ok    lintian: no error and no warning"
fi

ROOT=$WORK/root
check_true "the package unpacks" dpkg-deb -x "$FIRST" "$ROOT"
check_true "Maintainer is the one the build was given" test "$(dpkg-deb -f "$FIRST" Maintainer)" = "$MAINTAINER"
check_true "copyright in Debian's machine-readable format" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$ROOT/usr/share/doc/trelo/copyright"
check_true "changelog's newest entry is the package's version" \
    sh -c "zcat '$ROOT/usr/share/doc/trelo/changelog.gz' | head -n 1 | grep -q '^trelo ($(dpkg-deb -f "$FIRST" Version)) '"
for page in trelo trelo-cli; do
    # The page's NAME line and at least one option from the program's help.
    check_true "manual page $page(1) renders with its options" sh -c "
        LC_ALL=C.UTF-8 MANWIDTH=80 man -l '$ROOT/usr/share/man/man1/$page.1.gz' 2>/dev/null >'$WORK/$page.txt' &&
        grep -q '^NAME' '$WORK/$page.txt' && grep -q -- '--version' '$WORK/$page.txt' && grep -q -- '--help' '$WORK/$page.txt'"
done
for file in usr/share/bash-completion/completions/trelo-cli usr/share/zsh/vendor-completions/_trelo-cli \
            usr/share/fish/vendor_completions.d/trelo-cli.fish; do
    check_true "holds $file" test -s "$ROOT/$file"
done
# Nothing of the build folders in the programs.
check_true "no build folder named in the programs" sh -c "! grep -l -e '$WORK' '$ROOT/usr/bin/trelo' '$ROOT/usr/bin/trelo-cli'"
check_true "programs are stripped" sh -c "file '$ROOT/usr/bin/trelo' '$ROOT/usr/bin/trelo-cli' | grep -c ', stripped' | grep -qx 2"

system_install_wanted() {
    [ "$(id -u)" -eq 0 ] || return 1
    [ -n "${CI:-}" ] || [ "${TRELO_TEST_SYSTEM_INSTALL:-}" = 1 ]
}
if ! system_install_wanted; then
    echo "skip  installing the package into this system: only in CI as root, or as root with TRELO_TEST_SYSTEM_INSTALL=1"
else
    was_installed=$(dpkg-query -W -f='${Status}' trelo 2>/dev/null | grep -c 'install ok installed')
    cp "$FIRST" "$WORK/"
    check_true "apt-get installs the package and what it depends on" \
        env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$WORK/$(basename "$FIRST")"
    check_true "trelo-cli on the PATH is version $(dpkg-deb -f "$FIRST" Version)" \
        sh -c "[ \"\$(cd / && trelo-cli --version)\" = '$(dpkg-deb -f "$FIRST" Version)' ]"
    check_true "trelo-cli on the PATH converts" sh -c "[ \"\$(trelo-cli 1/2/3)\" = \"\$(printf '0A03\t1/515\t1/2/3\t1/2/3')\" ]"
    check_true "man trelo-cli shows its page" sh -c "LC_ALL=C.UTF-8 MANWIDTH=80 man trelo-cli 2>/dev/null | grep -q -- '--step'"
    # As an interactive bash finds it: bash-completion's loader, by command name.
    check_true "bash completes 'trelo-cli --st' to --step" \
        sh -c "[ \"\$('$HERE/bash_complete.sh' --loader 'trelo-cli --st')\" = --step ]"
    # The window on a private X server, started by its name as the launcher does.
    (
        TRELO_VERSION=$(dpkg-deb -f "$FIRST" Version)
        . "$HERE/../e2e/x_session.sh"
        start_x_session 1024 768
        trelo >/dev/null 2>&1 &
        PROGRAM_PID=$!
        if wait_for_window "TRELO" 30 >/dev/null; then echo "ok    the installed trelo opens its window"; else echo "FAIL  the installed trelo opens its window"; diagnose; exit 1; fi
    ) || FAILURES=$((FAILURES + 1))
    if [ "$was_installed" -eq 0 ]; then
        check_true "apt-get removes the package again" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q trelo
    fi
fi

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed"; exit 1; }
