#!/usr/bin/env bash
# Runs the feedback-form end-to-end script against the built program under a window manager,
# with a private home and XDG folders; the script starts the ingest stand-in itself.
#   run.sh <build dir> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"; out="$2"
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-feedback-XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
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
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xsetroot -solid '#808080'

set +e
node "$here/feedback.e2e.mjs" "$build/vantrix" "$out" 2>&1 | tee "$out/program.log"
status=${PIPESTATUS[0]}
set -e
if grep -E 'CONSOLE (JS )?ERROR' "$out/program.log"; then
  echo "FAILED: a page logged a console error"
  status=1
fi
exit "$status"
