#!/usr/bin/env bash
# Runs the image editor end-to-end script against the built program under a window
# manager (openbox) and the fake panel, with a private home and XDG folders.
#   run.sh <build dir> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"; out="$2"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
source "$here/../lib/page_run.sh"
mkdir -p "$out"
start_openbox "$out/openbox.log"
"$build/tests/vantrix_fake_desktop" >"$out/desktop.out" 2>&1 &
for _ in $(seq 600); do grep -q '^ready' "$out/desktop.out" 2>/dev/null && break; sleep 0.1; done

# The program's own output (its pages' console lines among it) goes to program.log.
run_pages "$out/program.log" node "$here/editor.e2e.mjs" "$build/vantrix" "$out" "$out/desktop.out"
