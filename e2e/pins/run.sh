#!/usr/bin/env bash
# Runs the pins end-to-end script against the built program under a real window manager
# (openbox), with a private home and XDG folders.
#   run.sh <vantrix binary> <output folder> <input-shape helper> <paint-watch helper>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="$1"; out="$2"; shape_helper="$3"; paint_watch="$4"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
mkdir -p "$out"
# A grey desktop: a window that shows black has not been painted.
start_openbox "$out/openbox.log"
node "$here/pins.e2e.mjs" "$binary" "$out" "$shape_helper" "$paint_watch"
