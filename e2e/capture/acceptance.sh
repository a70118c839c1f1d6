#!/usr/bin/env bash
# End-to-end run of the capture road under a private Xvfb (scripts/with-xvfb.sh):
#   e2e/capture/acceptance.sh <build-dir>
# 1. a second start opens capture 1 with source "relaunch"; on a 1920×1081 screen the four
#    BMP strips have their exact sizes;
# 2. a trigger during an open capture opens no second session, and the refused trigger
#    still uses up its capture id;
# 3. the picture on the screen is the same with and without the shared buffer, the settings
#    page sharing the overlay's web process;
# 4. once the pages' web processes die, the shown capture ends, the overlay's page is loaded
#    again and captures go on.
set -uo pipefail
build="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" --size 1920x1081 "$0" "$@"; fi

source "$here/../lib/private_home.sh"
log() { cat "$work"/run*.out 2>/dev/null; }
wait_for() {  # wait_for <pattern> <file>: at most 60 s
  for _ in $(seq 1 600); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
start() {  # start <name> [env...]
  env "${@:2}" "$build/vantrix" >"$work/run-$1.out" 2>&1 &
  wait_for "截图引擎就绪" "$work/run-$1.out" || return 1
  sleep 2  # the console window paints its page: both runs must grab the same desktop
}
stop() { kill %1 2>/dev/null; wait 2>/dev/null; }
count() { grep -c "$1" "$2" 2>/dev/null || true; }

# A screenshot of the settled screen: taken again until two in a row agree (at most 5 s), so
# that a machine under load is not caught mid-paint.
settled_shot() {
  local next="${1%.png}.next.png"
  import -window root "$1"
  for _ in $(seq 1 25); do
    sleep 0.2
    import -window root "$next"
    [ "$(compare -metric AE "$1" "$next" null: 2>&1)" = 0 ] && break
    mv "$next" "$1"
  done
  rm -f "$next"
}
xsetroot -solid '#3366cc'
xdotool mousemove 5 5

# 1 and 3a: tiles only.
check "overlay page ready (tiles only)" start tiles VANTRIX_CAPTURE_SHARED_BUFFER=0
"$build/vantrix"
check "a second start opens capture 1 with source relaunch" \
  wait_for "开始截图 capture_id=1 source=relaunch" "$work/run-tiles.out"
check "capture 1 presented from the tiles" wait_for "截图性能汇总\] capture_id=1 来源=relaunch .*传输=bmp-fallback" "$work/run-tiles.out"
for size in 2073654 2081334; do
  want=$([ "$size" = 2081334 ] && echo 1 || echo 3)
  check "$want strip(s) of $size bytes" test "$(count "BMP回退协议 kind=tile index=Some([0-3]) 状态=200 延迟生成=true bytes=$size " "$work/run-tiles.out")" = "$want"
done
settled_shot "$work/tiles.png"

# 2: a trigger during the open capture.
"$build/vantrix"
sleep 0.5
check "the trigger during the shown capture took id 2" wait_for "开始截图 capture_id=2 source=relaunch" "$work/run-tiles.out"
check "and opened no second session" test "$(count "截图性能汇总\] capture_id=2 " "$work/run-tiles.out")" = 0
xdotool key Escape
sleep 0.5
"$build/vantrix"
check "the next capture gets id 3 (the refused trigger used up 2)" \
  wait_for "开始截图 capture_id=3 source=relaunch" "$work/run-tiles.out"
xdotool key Escape
stop

# 3b: the shared buffer, with the settings window made ahead of use once the program is idle:
# its page runs in the overlay's web process, and the capture still comes through the buffer.
settings_window_made() {  # at most 60 s
  for _ in $(seq 1 600); do
    xdotool search --name "Vantrix 设置" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
check "overlay page ready (shared buffer)" start shared
check "the settings window is made ahead of use" settings_window_made
"$build/vantrix"
check "capture 1 presented from the shared buffer" wait_for "截图性能汇总\] capture_id=1 来源=relaunch .*传输=shared-buffer" "$work/run-shared.out"
settled_shot "$work/shared.png"
# The page's own texts over the picture (the size hint, the loupe's lines) are not drawn with
# the same glyph edges twice: the size hint, which may also sit a few pixels apart, is left
# out, and a pixel counts as different only beyond the edge shading of a glyph.
for shot in tiles shared; do
  convert "$work/$shot.png" -fill black -draw 'rectangle 0,0 140,40' "$work/$shot-masked.png"
done
differing=$(compare -fuzz 35% -metric AE "$work/tiles-masked.png" "$work/shared-masked.png" null: 2>&1 || true)
check "the same picture on the screen either way (differing pixels: $differing)" test "$differing" = 0

# 4: every page's web process dies while capture 1 is on the screen; the capture ends, the
# overlay's page comes back by itself and captures go on.
descendants() { local p; for p in $(pgrep -P "$1"); do echo "$p"; descendants "$p"; done; }
web_processes() {
  local p
  for p in $(descendants "$(jobs -p %1)"); do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = WebKitWebProces ] && echo "$p"
  done
}
check "the program has web processes" test -n "$(web_processes)"
kill -KILL $(web_processes) 2>/dev/null
ready_again() {  # at most 60 s
  for _ in $(seq 1 600); do
    [ "$(count "截图引擎就绪" "$work/run-shared.out")" -ge 2 ] && return 0
    sleep 0.1
  done
  return 1
}
check "the shown capture ends with its page" wait_for "标注页面在截图显示中重新加载，结束 capture_id=1" "$work/run-shared.out"
check "the overlay's page reports ready again after its process died" ready_again
"$build/vantrix"
check "and the next capture is presented" wait_for "截图性能汇总\] capture_id=2 来源=relaunch" "$work/run-shared.out"
xdotool key Escape
stop
[ -n "${VANTRIX_E2E_KEEP:-}" ] && cp "$work"/*.png "$VANTRIX_E2E_KEEP"/ 2>/dev/null
if [ "$failures" -gt 0 ]; then
  for out in "$work"/run-*.out; do echo "--- $(basename "$out") (warnings and the capture's steps)"; grep -E "WARN|ERROR|截图|遮罩" "$out" | tail -40; done
fi
echo "$((failures == 0 ? 1 : 0)) passed, $failures failed" | sed 's/^1 passed, 0 failed$/capture acceptance: all passed/'
exit $((failures > 0))
