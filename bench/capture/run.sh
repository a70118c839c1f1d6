#!/usr/bin/env bash
# Capture benchmark: trigger → frozen desktop on the screen, and → the overlay's shading over
# it, Vantrix against flameshot, on a private Xvfb at 1920×1080 and 3840×2160. Not part of CI.
#   bench/capture/run.sh [build-dir] [rounds]    (20 rounds per tool and pointer unless told)
# Prints, per size, Vantrix's own summary figures, the outside watcher's figures for Vantrix
# (its capture hot key) and flameshot ("flameshot gui" and its tray icon), with the pointer
# over the bare desktop and over a window, and how many times faster Vantrix is. See
# README.md and one_size.sh beside this file for the settings.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/setup.sh" --bench
build="${1:-$root/build/bench}"
rounds="${2:-20}"
if [ ! -x "$build/vantrix" ] || [ ! -x "$build/bench/capture_watch" ] || [ ! -x "$build/tests/vantrix_fake_desktop" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRIX_TESTS=OFF -DVANTRIX_BENCH=ON >/dev/null
  cmake --build "$build" --target vantrix capture_watch vantrix_capture_extension vantrix_fake_desktop >/dev/null
fi
for size in 1920x1080 3840x2160; do
  "$root/scripts/with-xvfb.sh" --size "$size" "$root/bench/capture/one_size.sh" "$build" "$rounds" "$size"
done
