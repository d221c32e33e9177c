#!/usr/bin/env bash
# Sets up what is missing, then builds and tests through the presets:
#   default   the release build: unit, CLI, window, end-to-end, install and
#             packaging tests (the end-to-end tests start their own Xvfb);
#   sanitize  the conversion library and the CLI under AddressSanitizer and
#             UndefinedBehaviorSanitizer;
#   fuzz      a short libFuzzer run over the conversion (TRELO_FUZZ_SECONDS,
#             60 by default, set at the first configure of build-fuzz).
. "$(dirname "$0")/setup.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

for preset in default sanitize fuzz; do
    echo "== $preset"
    cmake --workflow --preset "$preset"
done
echo "== all tests passed"
