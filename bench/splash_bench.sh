#!/usr/bin/env bash
# How soon the splash is on screen, and the peak memory over the splash and
# the main window, against the smallest Qt 6 program that shows a modal dialog
# with the same JPEG. Runs on a private Xvfb without a window manager.
#   bench/splash_bench.sh [build folder] [runs]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
RUNS=${2:-15}
TIMER=$BUILD/bench/window_timer
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$display_file")"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

time_to_screen() {
    local program=$1
    for _ in $(seq "$RUNS"); do "$TIMER" "TRELO  1.6" "$program" 2>/dev/null; done | median
}

# Peak memory until the last window is up and drawn: the main window for
# trelo (after the three-second splash), the dialog for the yardstick.
peak_memory() {
    local title=$1 program=$2
    for _ in 1 2 3; do
        { /usr/bin/time -v "$TIMER" --linger 500 "$title" "$program" >/dev/null; } 2>&1 |
            awk -F': ' '/Maximum resident set size/ {print $2}'
    done | median
}

minimal=$(time_to_screen "$BUILD/bench/minimal_splash")
trelo=$(time_to_screen "$BUILD/app/trelo")
echo "splash on screen, median of $RUNS: trelo ${trelo} ms, minimal Qt dialog ${minimal} ms, ratio $(awk -v a="$trelo" -v b="$minimal" 'BEGIN { printf "%.2f", a / b }')"
minimal_kib=$(peak_memory "TRELO  1.6" "$BUILD/bench/minimal_splash")
trelo_kib=$(peak_memory "TRELO" "$BUILD/app/trelo")
echo "peak memory: trelo ${trelo_kib} KiB (splash and main window), minimal Qt dialog ${minimal_kib} KiB, ratio $(awk -v a="$trelo_kib" -v b="$minimal_kib" 'BEGIN { printf "%.2f", a / b }')"
