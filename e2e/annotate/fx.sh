#!/usr/bin/env bash
# Mosaic, blur, magnifier, a step badge and an emoji on a real capture, end to end under a
# private Xvfb with openbox, driven by the real keys and pointer; the copy read back from the
# clipboard:
#   e2e/annotate/fx.sh <build-dir> [folder for the screenshots]
set -uo pipefail
build="$1"
keep="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" --size 1280x800 "$0" "$@"; fi

source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
source "$here/../lib/waits.sh"
# No key-hint panel: it would come and go beside the bars that the checks look for.
printf '{"capture_done_mode":"annotate","esc_confirm_disabled":true,"show_shortcut_hints":false,"log_level":"verbose"}' >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json"
out="$work/run.out"
program_log="$out"
drag() { xdotool mousemove "$1" "$2" mousedown 1 mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) mousemove "$3" "$4" mouseup 1; }
clip_png() { timeout 5 xclip -selection clipboard -t image/png -o >"$1" 2>/dev/null; }
size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }
# pixel <png> <x> <y>: "r,g,b" of one pixel.
pixel() { convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info: 2>/dev/null; }
# Distinct colours of a crop.
colours() { convert "$1" -crop "$2" +repage -unique-colors -format '%w' info: 2>/dev/null; }
# Pixels of a crop equal in both pictures.
equal_pixels() {
  convert "$1" -crop "$3" +repage "$work/a.png"; convert "$2" -crop "$3" +repage "$work/b.png"
  local w h; w="${3%%x*}"; h="${3#*x}"; h="${h%%+*}"
  echo $((w * h - $(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)))
}
# new_bars: the bars below the region that the screen shows now and did not at the last look,
# "left top right bottom" per line.
look() { import -window root "$work/$1.png" && convert "$work/$1.png" -depth 8 rgb:"$work/$1.rgb"; }
new_bars() { look shown && node "$here/bars.mjs" 1280 800 "$region_bottom" "$work/shown.rgb" "$work/before.rgb"; }
# A look at a screen that has come to rest: two looks in a row are the same.
steady_look() { look "$1" && sleep 0.2 && look settled && [ "$(compare -metric AE "$work/$1.png" "$work/settled.png" null: 2>&1)" = 0 ]; }
# after <action...>: runs the action, then waits until the screen shows its effect and has come
# to rest, so that the next step never lands on a page still busy with this one.
settled_change() { steady_look now && [ "$(compare -metric AE "$work/pre.png" "$work/now.png" null: 2>&1)" != 0 ]; }
after() { look pre && "$@" && until_true settled_change; }
# The option bar is the lowest new bar: on a loaded machine the tool bar above it may still
# have been settling at the earlier look and count as new too. A bar is a strip, never a
# full-width band or a single row.
one_new_bar() {
  new_bars | tail -n 1 >"$work/bars.txt" || return 1
  local left top right bottom
  read -r left top right bottom <"$work/bars.txt" || return 1
  [ $((bottom - top)) -ge 20 ] && [ $((bottom - top)) -le 80 ] && [ $((right - left)) -lt 1200 ]
}
# The one new bar stands still: a bar still being laid out would send a click beside its button.
steady_bar() { one_new_bar && cp "$work/bars.txt" "$work/bars0.txt" && sleep 0.2 && one_new_bar && cmp -s "$work/bars0.txt" "$work/bars.txt"; }

# The region shows noise (left), stripes (middle) and a flat grey (right); below it the desktop
# is one flat blue, where a new bar is easily told from what was there.
convert -size 400x380 xc: +noise Random "$work/noise.png"
convert -size 20x380 xc:'#ff0000' xc:'#0000ff' +append -write mpr:pair +delete -size 200x380 tile:mpr:pair "$work/stripes.png"
convert -size 1280x800 xc:'#3366cc' \
  "$work/noise.png" -geometry +100+90 -composite \
  "$work/stripes.png" -geometry +500+90 -composite \
  -fill '#c0c0c0' -draw 'rectangle 700,90 899,469' "$work/desktop.png"
region_bottom=470

start_openbox /dev/null
display -window root "$work/desktop.png" >/dev/null 2>&1 &
sleep 1
xdotool mousemove 640 700
"$build/vantrix" >"$out" 2>&1 &
check "overlay page ready" wait_for "截图引擎就绪"
sleep 1.5
"$build/vantrix" >/dev/null 2>&1
check "capture 1 shown" wait_for "截图性能汇总\] capture_id=1 "
drag 100 90 900 470
check "the annotate phase began" wait_for "\[OCR\] .*自动提取文字"
check "and came to rest" until_true steady_look before

# Mosaic over the noise, then the same tool switched to blur for a second area.
after xdotool key alt+5
after drag 120 110 240 230
until_true steady_bar
check "the option bar came below the tool bar ($(cat "$work/bars.txt"))" one_new_bar
read -r _ sub_top sub_right sub_bottom <"$work/bars.txt"
# A click beside it lets go of the mosaic, so the kind switch leaves it pixelated. The blur
# button is the last one of the mosaic tool's bar: 32 px wide, 6 px padding, 1 px border.
after xdotool mousemove 880 450 click 1
after xdotool mousemove $((sub_right - 23)) $(((sub_top + sub_bottom) / 2)) click 1
after drag 300 250 460 440
[ -n "$keep" ] && import -window root "$keep/fx-mosaic-blur.png"

# Magnifier over the stripes: a circle of radius 80 round (600, 280).
after xdotool key alt+9
after drag 520 200 680 360
# A step badge and an emoji on the grey.
after xdotool key alt+7
after xdotool mousemove 760 150 click 1
after xdotool key alt+8
after xdotool mousemove 820 300 click 1
after xdotool mousemove 860 420
[ -n "$keep" ] && import -window root "$keep/fx-annotated.png"
xdotool key Return
check "the region went to the clipboard" wait_for "write_image_rgba 800×380"
clip_png "$work/copy.png"
[ -n "$keep" ] && cp "$work/copy.png" "$keep/fx-copy.png"
convert "$work/desktop.png" -crop 800x380+100+90 +repage "$work/want.png"
check "the clipboard holds the 800 × 380 region ($(size_of "$work/copy.png"))" test "$(size_of "$work/copy.png")" = 800x380

# Region-relative from here on. The mosaic (20, 20) 120 × 120 with blocks of 12: each block one colour.
check "a mosaic block is one colour ($(colours "$work/copy.png" 12x12+20+20))" test "$(colours "$work/copy.png" 12x12+20+20)" = 1
check "the next block too ($(colours "$work/copy.png" 12x12+32+44))" test "$(colours "$work/copy.png" 12x12+32+44)" = 1
check "no mosaic pixel is the noise's own ($(equal_pixels "$work/copy.png" "$work/want.png" 120x120+20+20))" \
  test "$(equal_pixels "$work/copy.png" "$work/want.png" 120x120+20+20)" = 0
check "the blurred area is no block mosaic ($(colours "$work/copy.png" 12x12+220+180))" test "$(colours "$work/copy.png" 12x12+220+180)" -gt 20
check "no blurred pixel is the noise's own ($(equal_pixels "$work/copy.png" "$work/want.png" 160x190+200+160))" \
  test "$(equal_pixels "$work/copy.png" "$work/want.png" 160x190+200+160)" = 0
# Enlarged twice round x 600 (500 in the region): screen x shows 600 + (x - 600) / 2. Stripes of
# 20 px from x 500: red where floor((x - 500) / 20) is even.
stripe() { local c; c="$(pixel "$work/copy.png" "$1" 190)"; case "$c" in 2[0-9][0-9],[0-9],* | 2[0-9][0-9],[0-9][0-9],[0-9]) echo red ;; [0-9],*,2[0-9][0-9] | [0-9][0-9],*,2[0-9][0-9]) echo blue ;; *) echo "$c" ;; esac; }
# x 650 (550 in the region): blue beneath (stripe 7), red enlarged (625, stripe 6).
check "the magnifier shows its area enlarged: red at 650 over blue ($(stripe 550))" test "$(stripe 550)" = red
# x 530 (430): red beneath (stripe 1), blue enlarged (565, stripe 3).
check "and blue at 530 over red ($(stripe 430))" test "$(stripe 430)" = blue
check "its border is drawn ($(pixel "$work/copy.png" 500 111))" test "$(pixel "$work/copy.png" 500 111)" != "$(pixel "$work/want.png" 500 111)"
badge="$(pixel "$work/copy.png" 650 60)"
check "the step badge is there in red beside its label ($badge)" bash -c '[[ "'"$badge"'" =~ ^2[2-5][0-9],[0-9]{1,2},[0-9]{1,2}$ ]]'
check "the emoji is there ($(colours "$work/copy.png" 30x30+705+195) colours)" test "$(colours "$work/copy.png" 30x30+705+195)" -gt 10
check "the stamp preview under the pointer is not ($(colours "$work/copy.png" 30x30+745+315) colours)" test "$(colours "$work/copy.png" 30x30+745+315)" = 1

[ "$failures" = 0 ] && echo "all checks passed"
exit $((failures > 0))
