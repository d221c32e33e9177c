#!/usr/bin/env bash
# Sets up what is missing, builds, and starts TRELO. Without a display it
# says so and shows the command-line converter instead.
. "$(dirname "$0")/setup.sh"
install_packages "${BUILD_PACKAGES[@]}"
build
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$ROOT/build/app/trelo"
fi
echo
echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open."
echo "Here is the command-line converter instead: $ROOT/build/cli/trelo-cli"
echo
echo "\$ trelo-cli 1/2/3 0A03 16/0 1/x"
"$ROOT/build/cli/trelo-cli" 1/2/3 0A03 16/0 1/x || true
echo
echo "Run '$ROOT/build/cli/trelo-cli --help' for more."
