#!/usr/bin/env bash
# The main loop's longest stall while a page saves a 3840×2160 capture through the shell,
# with the picture as base64 in JSON and as a raw body. Not part of CI.
#   bench/save_stall/run.sh [build-dir] [rounds]
# Builds a release tree with the benchmark when the build folder has none, then runs it on a
# private Xvfb with a private home. Prints the figures of each round and the worst of each
# way with their ratio.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/bench}"
rounds="${2:-5}"
if [ ! -x "$build/bench/save_stall_bench" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRIX_TESTS=OFF -DVANTRIX_BENCH=ON >/dev/null
  cmake --build "$build" --target save_stall_bench >/dev/null
fi
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-bench-XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/com.vantrix.app" "$home/data" "$home/run"
# A settings file, so that every save does not log that there is none.
printf '{}' >"$home/config/com.vantrix.app/settings.json"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$root/scripts/with-xvfb.sh" --size 1280x800 "$build/bench/save_stall_bench" "$rounds"
