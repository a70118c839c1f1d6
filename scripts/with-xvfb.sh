#!/usr/bin/env bash
# Runs a command inside its own D-Bus session with its own X server.
#   scripts/with-xvfb.sh [--size WxH] command args...
# The server picks a free display itself (-displayfd), so parallel runs never collide;
# DISPLAY is exported to the command and the server is stopped afterwards.
set -euo pipefail

size="1920x1080"
if [ "${1:-}" = "--size" ]; then size="$2"; shift 2; fi
[ $# -gt 0 ] || { echo "usage: $0 [--size WxH] command..." >&2; exit 2; }

if [ -z "${VANTRIX_IN_DBUS_SESSION:-}" ]; then
  export VANTRIX_IN_DBUS_SESSION=1
  # The accessibility bus the session starts keeps its socket in the runtime folder, or in the
  # home's cache when there is none: runs side by side would take each other's. Each session
  # gets a runtime folder of its own.
  runtime="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-session-XXXXXX")"
  chmod 700 "$runtime"
  set +e
  XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$0" --size "$size" "$@"
  status=$?
  rm -rf "$runtime"
  exit "$status"
fi

fifo_dir="$(mktemp -d)"
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
display=""
# A loaded machine can keep a starting server busy for many seconds.
if ! read -r -t 90 display <"$fifo_dir/display"; then
  echo "with-xvfb: Xvfb did not start" >&2
  cat "$fifo_dir/xvfb.log" >&2 || true
  kill "$xvfb_pid" 2>/dev/null || true
  exit 1
fi
export DISPLAY=":$display"
# GUI runs host GTK and WebKit, whose own allocations and type information the sanitizer
# build cannot judge: leaks in system libraries are not ours, and WebKit's shared-pointer
# releases trip the vptr check (see the suppression file). Unit tests keep both checks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/e2e/hotkeys/ubsan.supp:print_stacktrace=1}"
unset WAYLAND_DISPLAY
# The first-run tour and notices cover windows and add notifications; runs that test them
# unset this (a test build honours it, a release ignores it).
export VANTRIX_TEST_NO_FIRST_RUN_NOTICES="${VANTRIX_TEST_NO_FIRST_RUN_NOTICES-1}"
set +e
"$@"
status=$?
set -e
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
exit "$status"
