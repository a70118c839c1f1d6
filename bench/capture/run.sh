#!/usr/bin/env bash
# Capture benchmark: trigger → overlay visible with the frozen desktop, Vantrix against
# flameshot, on a private Xvfb at 1920×1080 and 3840×2160. Not part of CI.
#   bench/capture/run.sh [build-dir] [rounds]    (40 rounds unless told)
# VANTRIX_BENCH_HOTKEY_ONLY=1 times Vantrix's hot key alone (no second start, no flameshot).
# Prints, per size, Vantrix's own summary figures, the outside watcher's figures for both
# programs (Vantrix triggered by its capture hot key and by a second start, flameshot by
# "flameshot gui"), and how many times faster Vantrix is. See README.md beside this file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/setup.sh" --bench
build="${1:-$root/build/bench}"
rounds="${2:-40}"
if [ ! -x "$build/vantrix" ] || [ ! -x "$build/bench/capture_watch" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRIX_TESTS=OFF -DVANTRIX_BENCH=ON >/dev/null
  cmake --build "$build" --target vantrix capture_watch vantrix_capture_extension >/dev/null
fi
for size in 1920x1080 3840x2160; do
  "$root/scripts/with-xvfb.sh" --size "$size" "$root/bench/capture/one_size.sh" "$build" "$rounds" "$size"
done
