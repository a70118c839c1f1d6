#!/usr/bin/env bash
# The text tool on a real capture, end to end under a private Xvfb with openbox, driven by
# the real pointer and keys:
#   e2e/annotate/text.sh <build-dir> [folder for the screenshots]
# In English and in Arabic: a selection, T, a click, typed text, Escape and Enter (in English once
# more after a pick from the size list). The clipboard
# PNG has the red glyphs 12 px right of and below the click. Chinese text typed by `xdotool`
# reaches the hidden field through keys bound to its characters: the second capture, typed
# with "中文" after the same word, has glyphs reaching further right than the first.
set -uo pipefail
build="$1"
keep="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" --size 1280x800 "$0" "$@"; fi

source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
source "$here/../lib/waits.sh"
source "$here/../lib/screen.sh"
capture() {  # capture <id>: a second start opens the next capture; waits until it is shown
  timeout 30 "$build/vantrix" >/dev/null 2>&1
  wait_for "截图性能汇总\] capture_id=$1 " && sleep 0.3
}
select_region() {  # select_region <x> <y> <w> <h>: a drag in the overlay
  xdotool mousemove "$1" "$2" mousedown 1 mousemove $(($1 + 20)) $(($2 + 20)) mousemove $(($1 + $3)) $(($2 + $4)) mouseup 1
}
clip_png() { timeout 5 xclip -selection clipboard -t image/png -o >"$1" 2>/dev/null && [ -s "$1" ]; }
size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }
# The text colour (the default red) as white on black.
red_mask() { convert "$1" -fuzz 18% -fill black +opaque '#ED1C24' -fill white -opaque '#ED1C24' "$2"; }
count_white() { convert "$1" -format '%[fx:int(mean*w*h+0.5)]' info:; }
# The box of the red pixels: width height left top.
red_box() { convert "$1" -format '%@' info: | tr 'x+' '  '; }
# A light bar over the dimmed desktop outside the region: the screen there is bright.
bright_at() { test "$(import -window root -crop 1x1+"$1"+"$2" -colorspace gray -format '%[fx:int(255*p{0,0}.r)]' info:)" -gt 200; }
# A grey spot on the light desktop: the edge of the edited text's frame. The frame is white on
# a layer blended by "difference", so on the light desktop it shows dark, and its one-pixel line
# between two rows of pixels half as dark.
grey_at() { test "$(import -window root -crop 1x1+"$1"+"$2" -colorspace gray -format '%[fx:int(255*p{0,0}.r)]' info:)" -lt 180; }
# The typed text is on the screen: red glyphs right of and below the click at (260, 200).
typed_on_screen() {
  import -window root -crop 300x60+260+200 +repage "$work/typed.png" && red_mask "$work/typed.png" "$work/typed-mask.png" &&
    test "$(count_white "$work/typed-mask.png")" -gt "$1"
}

start_openbox /dev/null
# The Chinese characters get keys of their own. Left to itself, `xdotool type` binds a spare key
# to each character in turn and unbinds it at once; a busy program that reads the key after
# that reads another character or none.
free_keys=($(xmodmap -pke | awk 'NF == 3 { print $2 }' | tail -n 2))
xmodmap -e "keycode ${free_keys[0]} = U4E2D" -e "keycode ${free_keys[1]} = U6587"
convert -size 1280x800 gradient:'#f4f6f8'-'#d6dde6' "$work/bg.png"
display -window root "$work/bg.png" >/dev/null 2>&1 &
check "the light desktop is shown" until_true bright_at 640 10

# The font size list of the text tool, opened and left with a pick: its menu takes the
# keyboard and the pointer while it is open, and the overlay must take them back.
pick_a_size() {
  xdotool mousemove 395 529 click 1
  check "the size list is open" until_true bright_at 395 700
  xdotool key Down Return
  check "the size list is closed" until_true grey_at 395 700
}

# One text typed on a selection at (200, 150), 600 × 300, clicked at (260, 200); copied.
# A fifth argument is run before the click.
type_and_copy() {  # type_and_copy <id> <text> <png> <screenshot name> [<command>]
  check "capture $1 shown" capture "$1"
  select_region 200 150 600 300
  # Keys must wait for the release: a busy page takes pointer and key events through separate
  # queues, so a key pressed at once can reach it while it is still selecting.
  check "the region has its handles" until_true handle_at 500 147
  # The bars float below the region, right-aligned with it, once the annotate phase began.
  check "the tool bar is shown below the region" until_true bright_at 790 470
  xdotool key t
  # The text tool brings its option bar under the tool bar.
  check "the option bar of the text tool is shown" until_true bright_at 215 530
  [ -n "${5:-}" ] && "$5"
  xdotool mousemove 260 200 click 1
  # The editor opens with the click's release: its frame's top-left corner is then at the click,
  # its top edge running right from it. Only then may keys follow: a busy page takes pointer and
  # key events through separate queues, so keys typed at once can overtake the click.
  check "the text editor opened" until_true grey_at 270 200
  xdotool type --delay 60 "$2"
  # Every character drawn (about 40 red pixels each) before the edit ends.
  check "the typed text is drawn" until_true typed_on_screen $((${#2} * 30))
  [ -n "$keep" ] && import -window root "$keep/$4"
  xdotool key Escape
  sleep 0.3
  xdotool key Return
  check "copied" wait_for "write_image_rgba 600×300" "$1"
  rm -f "$3"
  check "the clipboard offers image/png" until_true clip_png "$3"
  check "of the selection's 600 × 300 ($(size_of "$3"))" test "$(size_of "$3")" = 600x300
}

for lang in en ar; do
  cat >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json" <<JSON
{"esc_confirm_disabled":true,"capture_done_mode":"annotate","language":"$lang","log_level":"verbose"}
JSON
  out="$work/run-$lang.out"
  program_log="$program_log $out"
  xdotool mousemove 640 400
  "$build/vantrix" >"$out" 2>&1 &
  app=$!
  check "[$lang] overlay page ready" wait_for "截图引擎就绪"
  sleep 1.5

  type_and_copy 1 "Hello" "$work/$lang-latin.png" "text-editor-$lang.png"
  red_mask "$work/$lang-latin.png" "$work/$lang-latin-mask.png"
  read -r w1 h1 x1 y1 <<<"$(red_box "$work/$lang-latin-mask.png")"
  check "[$lang] red glyphs in the copy ($(count_white "$work/$lang-latin-mask.png") pixels)" test "$(count_white "$work/$lang-latin-mask.png")" -gt 150
  # The click was at (60, 50) in the selection; the first glyph starts 12 px further in.
  check "[$lang] they start 12 px right of and below the click (box ${w1}x${h1}+${x1}+${y1})" \
    test "$x1" -ge 72 -a "$x1" -le 76 -a "$y1" -ge 62 -a "$y1" -le 72 -a "$h1" -le 26
  [ -n "$keep" ] && cp "$work/$lang-latin.png" "$keep/copied-$lang.png"

  type_and_copy 2 "Hello中文" "$work/$lang-cjk.png" "text-editor-cjk-$lang.png"
  red_mask "$work/$lang-cjk.png" "$work/$lang-cjk-mask.png"
  read -r w2 h2 x2 y2 <<<"$(red_box "$work/$lang-cjk-mask.png")"
  check "[$lang] the Chinese characters follow the word (${w2} px wide against ${w1})" test "$w2" -ge $((w1 + 36))
  [ -n "$keep" ] && cp "$work/$lang-cjk.png" "$keep/copied-cjk-$lang.png"

  # After a pick from a list of the option bar, the keys still reach the capture: the text is
  # typed and Enter copies.
  [ "$lang" = en ] && type_and_copy 3 "Hello" "$work/after-list.png" "text-after-list.png" pick_a_size

  [ -n "$keep" ] && cp "$out" "$keep/run-$lang.out"
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
done

echo "$failures check(s) failed"
[ "$failures" = 0 ]
