#!/usr/bin/env bash
# One screen split into two monitors, the second without an output of its own (xrandr
# --setmonitor), under openbox:
#   e2e/pins/monitors.sh <build-dir>
# 1. A capture begun with the pointer on the first monitor and a click on the second copies the
#    whole second monitor: the monitors the pages are told of are the ones the capture knows.
# 2. A selection across the line between the monitors pinned with Alt+T: the pin covers the
#    selection exactly, and is not moved wholly onto one monitor by the window manager.
set -uo pipefail
build="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" --size 2560x800 "$0" "$@"; fi

source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
source "$here/../lib/screen.sh"
source "$here/../lib/waits.sh"
printf '%s' '{"capture_done_mode":"annotate","esc_confirm_disabled":true,"show_shortcut_hints":false,"log_level":"verbose"}' \
  >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json"
xrandr --setmonitor left 1280/338x800/211+0+0 screen
xrandr --setmonitor right 1280/338x720/190+1280+80 none
out="$work/run.out"
program_log="$out"
start_openbox "$work/openbox.log"
xdotool mousemove 600 400
"$build/vantrix" >"$out" 2>&1 &
check "overlay page ready" wait_for "截图引擎就绪"
n=0
capture() { n=$((n + 1)); xdotool key F1; wait_for "截图性能汇总\] capture_id=$n "; }

check "capture with the pointer on the first monitor" capture
xdotool mousemove 2000 400
sleep 0.3
xdotool mousemove 2001 401
xdotool click 1
check "the second monitor taken" until_true handle_at 1920 77
xdotool key Return
check "the second monitor copied whole" wait_for "write_image_rgba 1280×720"

check "capture for the pin" capture
xdotool mousemove 1200 300 mousedown 1 mousemove 1350 400 mousemove 1500 500 mouseup 1
check "the annotate phase" until_true handle_at 1350 297
xdotool key alt+t
pin_place() {
  local w
  w=$(xdotool search --onlyvisible --name '^Pin$' 2>/dev/null | head -1)
  [ -n "$w" ] && xwininfo -id "$w" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}'
}
pin_at_selection() { [ "$(pin_place)" = "1200 300 300 200" ]; }
check "the pin over the selection across both monitors" until_true pin_at_selection
echo "pin at: $(pin_place)"

echo "$failures check(s) failed"
[ "$failures" = 0 ]
