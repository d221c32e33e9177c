#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the unit, CLI and
# window tests, the end-to-end and install tests (each starts its own Xvfb),
# the Windows build's tests under Wine,
# the conversion library and CLI again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short fuzzing run.
#   FUZZ_SECONDS (default 60) sets the length of the fuzzing run.
. "$(dirname "$0")/setup.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

echo "== build and test (release)"
build
ctest --preset default -j2

echo "== Windows build under Wine"
TRELO_LINUX_CLI=$ROOT/build/cli/trelo-cli "$ROOT/scripts/windows.sh" test

echo "== conversion library and CLI under ASan + UBSan"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --preset sanitize -j2

echo "== fuzzing for ${FUZZ_SECONDS:-60} s"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/
# New inputs go to the scratch copy; the seeds in the repository stay as they are.
"$ROOT/build-fuzz/fuzz/conversion_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=4200 \
    -artifact_prefix="$ROOT/build-fuzz/" -print_final_stats=1 "$corpus" 2>&1 | tail -n 3

echo "== all tests passed"
