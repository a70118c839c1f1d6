#!/usr/bin/env bash
# Runs the settings-window end-to-end script against the built program under a window
# manager (openbox) and the fake panel, with a private home and XDG folders.
#   run.sh <build dir> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"; out="$2"
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-settings-XXXXXX")"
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
# The desktop's opener of folders and the default application of links, replaced by one that
# notes what it was given (links reach it through the user's MIME defaults, which come first).
mkdir -p "$home/bin" "$home/data/applications" "$home/config"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s/opened"\n' "$out" > "$home/bin/xdg-open"
chmod +x "$home/bin/xdg-open"
printf '[Desktop Entry]\nType=Application\nName=Opener\nExec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n' \
  "$home/bin/xdg-open" > "$home/data/applications/vantrix-test-opener.desktop"
printf '[Default Applications]\nx-scheme-handler/http=vantrix-test-opener.desktop\nx-scheme-handler/https=vantrix-test-opener.desktop\nx-scheme-handler/mailto=vantrix-test-opener.desktop\n' \
  > "$home/config/mimeapps.list"
rm -f "$out/opened"
export PATH="$home/bin:$PATH"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

openbox --sm-disable >"$out/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xsetroot -solid '#808080'
"$build/tests/vantrix_fake_desktop" >"$out/desktop.out" 2>&1 &
pids+=($!)
for _ in $(seq 600); do grep -q '^ready' "$out/desktop.out" 2>/dev/null && break; sleep 0.1; done

# The program's own output (its pages' console lines among it) goes to program.log.
set +e
node "$here/settings.e2e.mjs" "$build/vantrix" "$out" "$out/desktop.out" 2>&1 | tee "$out/program.log"
status=${PIPESTATUS[0]}
set -e
if grep -E 'CONSOLE (JS )?ERROR' "$out/program.log"; then
  echo "FAILED: a page logged a console error"
  status=1
fi
exit "$status"
