#!/usr/bin/env bash
# Sets up what is missing, then builds and tests through the presets:
#   default   the release build: unit, CLI, window, end-to-end, install and
#             packaging tests (the end-to-end tests start their own Xvfb);
#   sanitize  the conversion library and the CLI under AddressSanitizer and
#             UndefinedBehaviorSanitizer;
#   fuzz      a short libFuzzer run over the conversion (the environment
#             variable TRELO_FUZZ_SECONDS, 60 by default);
# and, after the default build, trelo-cli.exe and the conversion tests
# cross-built for Windows and run under Wine (scripts/windows.sh test, which
# uses the windows-cli preset; it tests trelo.exe too when Qt for Windows has
# been built into its cache).
. "$(dirname "$0")/setup.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

for preset in default sanitize fuzz; do
    echo "== $preset"
    cmake --workflow --preset "$preset"
    if [ "$preset" = default ]; then
        echo "== windows (cross-built, under Wine)"
        TRELO_LINUX_CLI=$ROOT/build/cli/trelo-cli "$ROOT/scripts/windows.sh" test
    fi
done
echo "== all tests passed"
