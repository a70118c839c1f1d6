#!/usr/bin/env bash
# Runs the feedback-form end-to-end script against the built program under a window manager,
# with a private home and XDG folders; the script starts the ingest stand-in itself.
#   run.sh <build dir> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"; out="$2"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
mkdir -p "$out"
export NO_COLOR=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
start_openbox "$out/openbox.log"

set +e
node "$here/feedback.e2e.mjs" "$build/vantrix" "$out" 2>&1 | tee "$out/program.log"
status=${PIPESTATUS[0]}
set -e
if grep -E 'CONSOLE (JS )?ERROR' "$out/program.log"; then
  echo "FAILED: a page logged a console error"
  status=1
fi
exit "$status"
