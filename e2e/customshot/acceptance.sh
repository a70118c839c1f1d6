#!/usr/bin/env bash
# End-to-end run of the custom shot and of UI-element snapping under a private Xvfb
# (1920 × 1080) inside its own D-Bus session, where the accessibility bus starts on demand:
#   e2e/customshot/acceptance.sh <build-dir> [folder for the screenshots]
# 1. hovering a button of a GTK window on the overlay outlines exactly that button, and a
#    click with done mode "notify" copies a picture of the button's size;
# 2. the custom-shot hot key opens the custom-shot window; its settings out of range are
#    normalised in settings.json; Capture with position, size and a 1.5 s delay opens the
#    overlay with the region clamped into the screen, no earlier than 1.5 s later.
set -uo pipefail
build="$1"
keep="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" --size 1920x1080 "$0" "$@"; fi

source "$here/../lib/private_home.sh"
source "$here/../lib/waits.sh"
source "$here/../lib/screen.sh"
# The accessibility bus is started on demand by the session bus: it must see the same private
# folders as the programs, or its socket lies where they do not look for it.
dbus-update-activation-environment HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME
conf="$XDG_CONFIG_HOME/com.vantrix.app/settings.json"
printf '%s' '{"capture_done_mode":"notify","esc_confirm_disabled":true,"log_level":"verbose"}' >"$conf"
out="$work/run.out"
program_log="$out"
capture() {  # capture <id>: a second start opens the next capture; waits until it is shown
  "$build/vantrix" >/dev/null 2>&1
  wait_for "截图性能汇总\] capture_id=$1 "
}
clip_png() { timeout 5 xclip -selection clipboard -t image/png -o >"$1" 2>/dev/null; }
size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }
# seconds since the epoch of a log line's time stamp
stamp_of() { date -d "$(grep -m1 -- "$1" "$out" | cut -d' ' -f1,2)" +%s.%N 2>/dev/null; }
# The custom-shot window (468 × 344) is mapped.
shot_window_shown() { xwininfo -root -tree | grep -q '"Vantrix": .* 468x344+'; }

xsetroot -solid '#3366cc'
"$build/tests/vantrix_a11y_window" >"$work/window.out" 2>&1 &
check "the test window is ready" until_true grep -q ready "$work/window.out"
win=$(xdotool search --name '^vantrix-a11y-window$' | head -1)
wx=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left X: *//p')
wy=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left Y: *//p')
bx=$((wx + 100)); by=$((wy + 100))  # the "Press" button, 120 × 40
echo "button at ${bx},${by}"

xdotool mousemove 1000 900
"$build/vantrix" >"$out" 2>&1 &
app=$!
check "overlay page ready" wait_for "截图引擎就绪"
check "the accessibility service is reached" wait_for "\[UIA\] 无障碍接口已连接"

# 1. The button under the pointer.
# The pointer rests on the button, stirring by a pixel between looks as a hand does: a window
# whose program has not yet told the accessibility bus about it is asked again on a later move.
nudge=0
button_outlined() {
  nudge=$((1 - nudge))
  xdotool mousemove $((bx + 60 + nudge)) $((by + 20 + nudge))
  import -window root "$work/button.png" &&
    blue "$work/button.png" "$bx" $((by + 20)) && blue "$work/button.png" $((bx + 119)) $((by + 20)) &&
    blue "$work/button.png" $((bx + 30)) "$by" && blue "$work/button.png" $((bx + 30)) $((by + 39))
}
# A program that keeps the element lookup waiting past its limits is given up for the rest of
# a capture, by design; on a machine this busy the test program can be that program, so a
# second capture may try again.
outlined=1
for id in 1 2; do
  check "capture $id shown" capture "$id"
  until_true button_outlined && outlined=0 && break
  [ "$id" = 1 ] && echo "no outline on capture 1; trying a second capture" &&
    xdotool key Escape && wait_for "退出合成\] capture_id=1 开始隐藏"
done
check "the outline runs on the button's edges" test "$outlined" = 0
check "and not 3 px outside it" not_blue "$work/button.png" $((bx - 3)) $((by + 20))
xdotool click 1
check "a click copies the button" wait_for "write_image_rgba 120×40"
clip_png "$work/button-copy.png"
check "the clipboard holds a picture of the button's size ($(size_of "$work/button-copy.png"))" \
  test "$(size_of "$work/button-copy.png")" = 120x40

# 2. The custom shot from its hot key, ending in the annotation phase; its stored settings
#    hold a preset out of range.
kill "$app" 2>/dev/null; wait "$app" 2>/dev/null
printf '%s' '{"capture_done_mode":"annotate","esc_confirm_disabled":true,"log_level":"verbose",
  "custom_shot":{"pos_on":true,"x":1500,"y":900,"size_on":true,"w":800,"h":600,"delay_on":true,"delay_sec":1.5,
  "custom_presets":[{"w":0,"h":5},{"w":640,"h":50000}]}}' >"$conf"
out="$work/run-custom.out"
program_log="$program_log $out"
"$build/vantrix" >"$out" 2>&1 &
app=$!
check "overlay page ready again" wait_for "截图引擎就绪"
xdotool mousemove 960 540
xdotool key alt+F1
check "the custom-shot page has drawn" wait_for "\[自定义截图\] 页面已绘制"
check "the hot key opens the custom-shot window" until_true shot_window_shown
sleep 0.3  # the frame after mapping
import -window root "$work/custom-shot-window.png"
xdotool key Return
check "the request is received" wait_for "\[自定义截图\] 收到截图请求"
check "the capture starts from the custom shot" wait_for "开始截图 capture_id=1 source=custom-shot"
check "with the region clamped into the screen" wait_for "生效=(1120, 480, 800×600)"
requested=$(stamp_of "收到截图请求")
started=$(stamp_of "开始截图 capture_id=1 source=custom-shot")
echo "requested $requested, capture started $started"
check "no earlier than 1.5 s after the request" awk -v a="$requested" -v b="$started" 'BEGIN { exit !(b - a >= 1.5) }'
check "the saved sizes are stored normalised" \
  grep -q '"custom_presets": \[\s*{\s*"w": 1,\s*"h": 5\s*},\s*{\s*"w": 640,\s*"h": 40000\s*}\s*\]' <(tr -d '\n' <"$conf")
check "the custom-shot window is hidden" bash -c "! $(declare -f shot_window_shown); shot_window_shown"
check "capture 1 shown" wait_for "截图性能汇总\] capture_id=1 "
preset_outlined() {
  import -window root "$work/custom-shot-overlay.png" &&
    blue "$work/custom-shot-overlay.png" 1120 700 && blue "$work/custom-shot-overlay.png" 1919 700 &&
    blue "$work/custom-shot-overlay.png" 1140 480 && blue "$work/custom-shot-overlay.png" 1400 1079
}
check "the overlay outlines the preset region 1120,480 800×600" until_true preset_outlined
xdotool key Escape

kill "$app" 2>/dev/null; wait "$app" 2>/dev/null
if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/*.png "$work"/*.out "$keep"/ 2>/dev/null; fi
echo "custom shot acceptance: $((failures == 0 ? 1 : 0)) run, $failures failed" | sed 's/1 run, 0 failed/all passed/'
exit $((failures > 0))
