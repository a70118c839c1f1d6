#!/usr/bin/env bash
# A page's dialog over the capture overlay in the real program under openbox.
#   run.sh <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="$1"; out="$2"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
mkdir -p "$out"
start_openbox "$out/openbox.log"
node "$here/overlay_dialog.e2e.mjs" "$binary" "$out"
