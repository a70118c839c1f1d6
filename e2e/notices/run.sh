#!/usr/bin/env bash
# Runs the notices end-to-end script against the built program under a window manager, with
# a private home and XDG folders; the script starts the fake panel and notification server.
#   run.sh <build dir> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"; out="$2"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
source "$here/../lib/page_run.sh"
mkdir -p "$out"
# This run is about the first-run notices themselves.
unset VANTRIX_TEST_NO_FIRST_RUN_NOTICES
start_openbox "$out/openbox.log"
run_pages "$out/program.log" node "$here/notices.e2e.mjs" "$build/vantrix" "$build/tests/vantrix_fake_desktop" "$out" \
  "$build/tests/vantrix_paint_watch"
