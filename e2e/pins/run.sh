#!/usr/bin/env bash
# Runs the pins end-to-end script against the built program under a real window manager
# (openbox), with a private home and XDG folders.
#   run.sh <vantrix binary> <output folder> <input-shape helper>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="$1"; out="$2"; shape_helper="$3"
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-pins-XXXXXX")"
wm_pid=""
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run" "$out"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
export NO_COLOR=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

openbox --sm-disable >"$out/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
# A grey desktop: a window that shows black has not been painted.
xsetroot -solid '#808080'
node "$here/pins.e2e.mjs" "$binary" "$out" "$shape_helper"
