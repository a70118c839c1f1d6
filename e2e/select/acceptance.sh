#!/usr/bin/env bash
# End-to-end run of the overlay's selection phase under a private Xvfb with openbox:
#   e2e/select/acceptance.sh <build-dir> [folder for the screenshots]
# 1. done mode "notify" on the bare desktop: a click without moving copies the whole monitor
#    as a PNG of its size, the very pixels of the screen;
# 2. a drag below the 8 px threshold selects nothing; just above it, the clipboard holds a
#    picture of exactly the dragged size;
# 3. each arrow key moves the real pointer one pixel; C copies the loupe's colour, Shift
#    switches its format;
# 4. hovering a test window highlights its frame rectangle exactly;
# 5. drawn from the BMP strips, the loupe reads the same colours;
# 6. a capture ended with the button still down leaves the next one its first click.
set -uo pipefail
build="$1"
keep="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" --size 1280x800 "$0" "$@"; fi

source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
source "$here/../lib/screen.sh"
# The copy at the end of a selection, and no question on Esc.
printf '{"capture_done_mode":"notify","esc_confirm_disabled":true}' >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json"
out="$work/run.out"
program_log="$out"
wait_for() {  # wait_for <pattern> [count]: at most 20 s until the log has the pattern count times
  local want="${2:-1}"
  for _ in $(seq 1 200); do [ "$(grep -c -- "$1" "$out" 2>/dev/null)" -ge "$want" ] && return 0; sleep 0.1; done
  return 1
}
capture() {  # capture <id>: a second start opens the next capture; waits until it is shown
  "$build/vantrix" >/dev/null 2>&1
  wait_for "截图性能汇总\] capture_id=$1 " && sleep 0.3
}
clip_png() { timeout 5 xclip -selection clipboard -t image/png -o >"$1" 2>/dev/null; }
clip_text() { timeout 5 xclip -selection clipboard -o 2>/dev/null; }
size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }
same_pixels() {  # same_pixels <a.png> <b.png>
  [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}
pointer() { xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd, -; }

start_openbox /dev/null
xsetroot -solid '#3366cc'
xdotool mousemove 300 300
"$build/vantrix" >"$out" 2>&1 &
app=$!
check "overlay page ready" wait_for "截图引擎就绪"
sleep 1.5
# A first capture, ended at once, so that the overlay has been shown and put away once.
check "capture 1 shown and ended" capture 1
xdotool key Escape
wait_for "原生先隐藏=true" 1
sleep 0.5
import -window root "$work/desktop.png"

# 1. A click on the bare desktop copies the whole monitor.
check "capture 2 shown" capture 2
xdotool click 1
check "the monitor went to the clipboard" wait_for "write_image_rgba 1280×800"
clip_png "$work/monitor.png"
check "the clipboard holds a PNG of the monitor's size ($(size_of "$work/monitor.png"))" test "$(size_of "$work/monitor.png")" = 1280x800
check "with the screen's own pixels" same_pixels "$work/monitor.png" "$work/desktop.png"

# 2. Drags: 7 px wide selects nothing, 9 × 8 selects exactly that.
check "capture 3 shown" capture 3
xdotool mousemove 100 100 mousedown 1 mousemove 104 130 mousemove 107 150 mouseup 1
sleep 0.5
check "a drag 7 px wide copies nothing" test "$(grep -c "write_image_rgba" "$out")" = 1
xdotool mousemove 200 120 mousedown 1 mousemove 205 125 mousemove 209 128 mouseup 1
check "a drag of 9 × 8 is copied" wait_for "write_image_rgba 9×8"
clip_png "$work/drag.png"
convert "$work/desktop.png" -crop 9x8+200+120 +repage "$work/drag-want.png"
check "the clipboard holds exactly the dragged 9 × 8 ($(size_of "$work/drag.png"))" test "$(size_of "$work/drag.png")" = 9x8
check "with the pixels under the drag" same_pixels "$work/drag.png" "$work/drag-want.png"

# 3. Keyboard cursor and loupe.
check "capture 4 shown" capture 4
xdotool mousemove 400 300
sleep 0.3
xdotool key Right Right Down
sleep 0.3
check "two right and one down move the pointer to 402,301 ($(pointer))" test "$(pointer)" = 402,301
xdotool key Left Up Up
sleep 0.3
check "then left and two up to 401,299 ($(pointer))" test "$(pointer)" = 401,299
import -window root "$work/loupe.png"
xdotool key c
sleep 0.3
check "C copies the colour as hex ($(clip_text))" test "$(clip_text)" = "#3366CC"
xdotool key Shift c
sleep 0.3
check "Shift switches to rgb ($(clip_text))" test "$(clip_text)" = "rgb(51, 102, 204)"
xdotool key Shift c
sleep 0.3
check "and to hsv ($(clip_text))" test "$(clip_text)" = "hsv(220, 75%, 80%)"
xdotool key Escape
check "Esc ends the capture" wait_for "原生先隐藏=true" 4

# 4. A window on the screen: hovering its title bar highlights its frame (the window
#    manager's decoration included).
xmessage -geometry 320x200+500+250 -title probe "Vantrix probe window" &
for _ in $(seq 1 50); do xdotool search --name '^probe$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5
win=$(xdotool search --name '^probe$' | head -1)
X=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left X: *//p')
Y=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left Y: *//p')
WIDTH=$(xwininfo -id "$win" | sed -n 's/.*Width: *//p')
HEIGHT=$(xwininfo -id "$win" | sed -n 's/.*Height: *//p')
extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
IFS=, read -r fl fr ft fb <<<"${extents:-0,0,0,0}"
fx=$((X - fl)); fy=$((Y - ft)); fw=$((WIDTH + fl + fr)); fh=$((HEIGHT + ft + fb))
echo "frame of the probe window: ${fx},${fy} ${fw}x${fh}"
xdotool mousemove 200 650
check "capture 5 shown" capture 5
xdotool mousemove $((fx + fw / 2)) $((fy + ft / 2))
# The outline follows the pointer within a frame or two; a loaded machine gets up to 5 s.
for _ in $(seq 1 25); do
  sleep 0.2
  import -window root "$work/hover.png"
  blue "$work/hover.png" "$fx" $((fy + fh / 2)) && blue "$work/hover.png" $((fx + 20)) $((fy + fh - 1)) && break
done
# The loupe box sits right of and below the pointer: every probe point stays clear of it.
check "the outline runs on the frame's left edge" blue "$work/hover.png" "$fx" $((fy + fh / 2))
check "on its right edge" blue "$work/hover.png" $((fx + fw - 1)) $((fy + 4))
check "on its top edge" blue "$work/hover.png" $((fx + 20)) "$fy"
check "on its bottom edge" blue "$work/hover.png" $((fx + 20)) $((fy + fh - 1))
check "and not 3 px outside it" not_blue "$work/hover.png" $((fx - 3)) $((fy + fh / 2))
check "nor 3 px inside it" not_blue "$work/hover.png" $((fx + 3)) $((fy + fh / 2))
xdotool key Escape

# 6. A capture ended while the button is still down: its release goes to what lies beneath,
#    and the next capture must still take its first click.
xdotool mousemove 300 300
check "capture 6 shown" capture 6
ended=$(grep -c "原生先隐藏=true" "$out")
xdotool mousedown 1 mousemove 350 350 mousemove 400 400 key Escape
check "Esc with the button down ends the capture" wait_for "原生先隐藏=true" $((ended + 1))
xdotool mouseup 1
check "capture 7 shown" capture 7
copied=$(grep -c "write_image_rgba" "$out")
xdotool mousemove 600 400 click 1
check "its first click copies what lies under it" wait_for "write_image_rgba" $((copied + 1))

# 5. From the BMP strips instead of the shared buffer, the loupe reads the same colour.
kill "$app" 2>/dev/null; wait "$app" 2>/dev/null
out="$work/run-tiles.out"
program_log="$program_log $out"
VANTRIX_CAPTURE_SHARED_BUFFER=0 "$build/vantrix" >"$out" 2>&1 &
check "overlay page ready (strips only)" wait_for "截图引擎就绪"
sleep 1.5
capture 1 && xdotool key Escape && wait_for "原生先隐藏=true"
xdotool mousemove 300 500
check "capture 2 shown from the strips" capture 2
check "drawn from the strips" grep -q "capture_id=2 .*传输=bmp-fallback" "$out"
xdotool mousemove 302 502
sleep 0.3
xdotool key c
sleep 0.3
check "C copies the colour read from the strips ($(clip_text))" test "$(clip_text)" = "#3366CC"
xdotool key Escape

if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/*.png "$work"/*.out "$keep"/; fi
echo "selection acceptance: $((failures == 0 ? 1 : 0)) run, $failures failed" | sed 's/1 run, 0 failed/all passed/'
exit $((failures > 0))
