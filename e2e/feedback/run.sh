#!/usr/bin/env bash
# Runs the feedback-form end-to-end script against the built program under a window manager,
# with a private home and XDG folders; the script starts the ingest stand-in itself.
#   run.sh <build dir> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"; out="$2"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
source "$here/../lib/page_run.sh"
mkdir -p "$out"
start_openbox "$out/openbox.log"

run_pages "$out/program.log" node "$here/feedback.e2e.mjs" "$build/vantrix" "$out"
