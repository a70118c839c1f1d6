#!/usr/bin/env bash
# Recording from the overlay under openbox with a private home, a grey desktop and a test
# window (xev) that reports the clicks it gets.
#   run.sh <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="$1"; out="$2"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
mkdir -p "$out" "$HOME/Videos"
printf 'XDG_VIDEOS_DIR="$HOME/Videos"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
cat >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json" <<JSON
{"capture_done_mode":"annotate","esc_confirm_disabled":true,"guide_shown":true,"log_level":"verbose","language":"${VANTRIX_E2E_LANG:-en}"}
JSON
start_openbox "$out/openbox.log"
# The window below the overlay, away from the recorded region and the bar.
# Line-buffered, so that each click is in the log as it happens.
stdbuf -oL xev -geometry 300x200+800+450 -name click-target -event button >"$out/clicks.log" 2>&1 &
node "$here/record.e2e.mjs" "$binary" "$out"
