#!/usr/bin/env bash
# The outputs of a selection and the paste key, end to end under a private Xvfb with openbox,
# driven by the real keys:
#   e2e/pins/outputs.sh <build-dir> [folder for the screenshots]
# 1. A 300 × 200 selection copied with Enter: the clipboard offers image/png of exactly that
#    size with the screen's pixels; with automatic save on, the same picture lands in its folder.
# 2. The same selection pinned with Alt+T: the pin window covers the selection exactly, stays
#    above others and out of the task bar; the hide-all key unmaps it and shows it again.
# 3. Quick save (Ctrl+Shift+S) twice under one file name gives two files, not one.
# 4. A text on the clipboard and the paste key twice: one pin; closed with Esc, the paste key
#    brings it back at the same place.
# 5. Save as (Ctrl+S) over the overlay, with the pins above other windows still shown: the
#    dialog is seen above the overlay and takes the keys; cancelled, the capture stays and the
#    overlay takes the keys back; a name typed and Return write the selection in the name's
#    format.
set -uo pipefail
build="$1"
keep="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" --size 1280x800 "$0" "$@"; fi

source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
source "$here/../lib/screen.sh"
# A fixed file name for quick saves, so that two of them always meet the same name; automatic
# save after every copy into a folder of its own.
cat >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json" <<EOF
{"esc_confirm_disabled":true,"save_name_template":"quick.png","quick_save_dir":"$HOME/quick",
 "auto_save_enabled":true,"auto_save_dir":"$HOME/auto"}
EOF
out="$work/run.out"
program_log="$out"
wait_for() {  # wait_for <pattern> [count]: at most 20 s until the log has the pattern count times
  local want="${2:-1}"
  for _ in $(seq 1 200); do [ "$(grep -c -- "$1" "$out" 2>/dev/null)" -ge "$want" ] && return 0; sleep 0.1; done
  return 1
}
until_true() {  # until_true <command...>: at most 10 s
  for _ in $(seq 1 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
capture() {  # capture <id>: a second start opens the next capture; waits until it is shown
  "$build/vantrix" >/dev/null 2>&1
  wait_for "截图性能汇总\] capture_id=$1 " && sleep 0.3
}
select_region() {  # select_region <x> <y> <w> <h>: a drag in the overlay, taken before any key follows
  xdotool mousemove "$1" "$2" mousedown 1 mousemove $(($1 + 20)) $(($2 + 20)) mousemove $(($1 + $3)) $(($2 + $4)) mouseup 1
  # A busy page takes pointer and key events through separate queues: a key pressed at once
  # could reach it while it is still selecting.
  until_true handle_at $(($1 + $3 / 2)) $(($2 - 3))
}
clip_png() { timeout 5 xclip -selection clipboard -t image/png -o >"$1" 2>/dev/null; }
size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }
same_pixels() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# The X window of a program window by its role (its label), and facts about it.
window_of() {
  for id in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do
    xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q "\"$1\"" && { echo "$id"; return 0; }
  done
  return 1
}
pin_windows() { for id in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do xprop -id "$id" WM_WINDOW_ROLE | grep -o '"pin-[0-9]*"'; done; }
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x","y","w","h}'; }
mapped() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
unmapped() { ! mapped "$1"; }
gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }
state_has() { xprop -id "$1" _NET_WM_STATE | grep -q "$2"; }
# The root's children, topmost first; the overlay is one of them (no window manager frames it).
stacking() { xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'; }
overlay_window() { xwininfo -root -children | awk '/"标注"/ {print $1; exit}'; }
frame_of() {  # the child of the root that holds the window
  local w="$1" root parent
  root="$(xwininfo -root | awk '/Window id:/ {print $4; exit}')"
  for _ in $(seq 1 10); do
    parent="$(xwininfo -children -id "$w" | awk '/Parent window id:/ {print $4; exit}')"
    [ "$parent" = "$root" ] && { echo "$w"; return 0; }
    w="$parent"
  done
  return 1
}
stacked_above() { [ "$(stacking | grep -n -x -e "$1" -e "$2" | head -1 | cut -d: -f2)" = "$1" ]; }
in_view() { test "$(geometry "$1" | cut -d, -f1,2)" = "0,0"; }
pins_beneath() {  # pins_beneath <window>: every pin's frame lies beneath it
  local role
  for role in $(pin_windows | tr -d '"'); do stacked_above "$1" "$(frame_of "$(window_of "$role")")" || return 1; done
}
focused() { test "$(xdotool getwindowfocus 2>/dev/null)" = "$(($1))"; }
# is <text> <command...>: the command prints the text. Its output is taken anew at every call,
# so that `until_true is ...` waits for the state instead of comparing one early look.
is() { [ "$("${@:2}")" = "$1" ]; }
shown_at() { mapped "$1" && geometry "$1"; }
left_of() { geometry "$1" | cut -d, -f1; }
quick_files() { LC_ALL=C ls "$HOME/quick" 2>/dev/null | tr '\n' ' '; }
picture_kind() { identify -format '%m %wx%h' "$1" 2>/dev/null; }

start_openbox /dev/null
# Something with detail to copy: a gradient with a grid over it.
convert -size 1280x800 gradient:'#e63946'-'#264653' -fill none -stroke '#f1fa8c' \
  -draw 'path "M 0,0 L 1280,800 M 1280,0 L 0,800"' "$work/bg.png"
display -window root "$work/bg.png" >/dev/null 2>&1 &
sleep 1
xdotool mousemove 640 400
"$build/vantrix" >"$out" 2>&1 &
check "overlay page ready" wait_for "截图引擎就绪"
sleep 1.5
import -window root "$work/desktop.png"

# 1. Copy with Enter; automatic save follows.
check "capture 1 shown" capture 1
select_region 100 90 300 200
xdotool key Return
check "the selection went to the clipboard" wait_for "write_image_rgba 300×200"
clip_png "$work/copy.png"
convert "$work/desktop.png" -crop 300x200+100+90 +repage "$work/copy-want.png"
check "the clipboard offers image/png of 300 × 200 ($(size_of "$work/copy.png"))" test "$(size_of "$work/copy.png")" = 300x200
check "with the screen's pixels" same_pixels "$work/copy.png" "$work/copy-want.png"
check "the automatic save wrote the same picture" until_true test -f "$HOME/auto/quick.png"
check "its pixels are the selection's" same_pixels "$HOME/auto/quick.png" "$work/copy-want.png"

# 2. Pin with Alt+T.
check "capture 2 shown" capture 2
select_region 500 300 300 200
xdotool key alt+t
pin=""
until_true window_of pin-0 && pin="$(window_of pin-0)"
check "a pin window exists" test -n "$pin"
check "it covers the selection exactly ($(geometry "$pin"))" until_true is 500,300,300,200 geometry "$pin"
check "it stays above other windows" state_has "$pin" _NET_WM_STATE_ABOVE
check "it is not in the task bar" state_has "$pin" _NET_WM_STATE_SKIP_TASKBAR
convert "$work/desktop.png" -crop 300x200+500+300 +repage "$work/pin-want.png"
pin_shows_selection() {
  import -window root -crop 300x200+500+300 +repage "$work/pin-shown.png"
  same_pixels "$work/pin-shown.png" "$work/pin-want.png"
}
check "the pin shows the selection's pixels" until_true pin_shows_selection
# The capture ends after the pin was made: its keys reach the pin, not the window focused before.
pin_focused() { [ "$(printf '0x%x' "$(xdotool getwindowfocus 2>/dev/null)")" = "$(printf '0x%x' "$pin")" ]; }
check "the pin has the keyboard focus" until_true pin_focused
[ -n "$keep" ] && import -window root "$keep/pin-on-desktop.png"
xdotool key shift+F3
check "the hide-all key unmaps the pin" until_true unmapped "$pin"
xdotool key shift+F3
check "and shows it again where it was" until_true is 500,300,300,200 shown_at "$pin"

# 3. Quick save twice under the same name.
check "capture 3 shown" capture 3
select_region 150 500 120 80
xdotool key ctrl+shift+s
# The next trigger comes as soon as the page has begun to end the capture, as a quick user's
# would: it must not be lost while the capture is still being put away.
check "the quick save ends capture 3" wait_for "退出合成\] capture_id=3 开始隐藏"
check "capture 4 shown" capture 4
select_region 150 500 120 80
xdotool key ctrl+shift+s
until_true is "quick.png quick_1.png " quick_files
check "two quick saves give two files ($(quick_files))" is "quick.png quick_1.png " quick_files
check "both are PNG pictures of 120 × 80" test "$(size_of "$HOME/quick/quick.png")$(size_of "$HOME/quick/quick_1.png")" = 120x80120x80

# 4. The paste key.
printf 'pasted with the paste key' | xclip -selection clipboard -t UTF8_STRING -i
sleep 0.3
xdotool mousemove 900 200
xdotool key F3
sleep 1
xdotool key F3
sleep 1
two_pins() { test "$(pin_windows | wc -l)" = 2; }
check "two presses make one pin" until_true two_pins
sleep 1
check "and no more ($(pin_windows | tr '\n' ' '))" two_pins
text_pin="$(window_of pin-1)"
check "the text pin is shown" until_true mapped "$text_pin"
xdotool windowmove "$text_pin" 700 600
sleep 0.5
before="$(geometry "$text_pin")"
[ -n "$keep" ] && import -window root "$keep/text-pin.png"
xdotool windowactivate --sync "$text_pin" key Escape
check "Esc closes it" until_true gone "$text_pin"
xdotool key F3
reopened=""
until_true window_of pin-2 && reopened="$(window_of pin-2)"
check "the paste key brings it back" test -n "$reopened"
check "at the same place ($before)" until_true is "$before" shown_at "$reopened"

# 5. Save as.
overlay="$(overlay_window)"
save_dialog() { window_of GtkFileChooserDialog; }
dialog_seen() {  # the dialog's frame lies above the overlay, and the screen shows it
  local frame
  frame="$(frame_of "$1")" && mapped "$1" && stacked_above "$frame" "$overlay" || return 1
  import -window root "$work/save-dialog.png"
  # The middle of the dialog is no part of the frozen desktop behind it.
  local x y w h
  IFS=, read -r x y w h <<<"$(geometry "$1")"
  local crop="$((w / 2))x$((h / 2))+$((x + w / 4))+$((y + h / 4))"
  convert "$work/save-dialog.png" -crop "$crop" +repage "$work/dialog-shown.png"
  convert "$work/desktop.png" -crop "$crop" +repage "$work/dialog-behind.png"
  ! same_pixels "$work/dialog-shown.png" "$work/dialog-behind.png"
}
check "capture 5 shown" capture 5
check "the overlay is in view" in_view "$overlay"
select_region 600 120 240 160
xdotool key ctrl+s
dialog=""
until_true save_dialog && dialog="$(save_dialog)"
check "Ctrl+S opens the save dialog" test -n "$dialog"
check "it is shown above the overlay" until_true dialog_seen "$dialog"
check "the overlay still covers the pins ($(pin_windows | tr '\n' ' '))" pins_beneath "$overlay"
check "the dialog has the keyboard" until_true focused "$dialog"
[ -n "$keep" ] && cp "$work/save-dialog.png" "$keep/save-dialog.png"
# GTK's file chooser keeps its buttons in the bottom right corner: Cancel left of Save.
IFS=, read -r x y w h <<<"$(geometry "$dialog")"
xdotool mousemove $((x + w - 140)) $((y + h - 24)) click 1
check "a click on Cancel closes it" until_true gone "$dialog"
check "the capture stays: the overlay in view" in_view "$overlay"
check "and above the pins again" until_true pins_beneath "$overlay"
xdotool key ctrl+s
dialog=""
until_true save_dialog && dialog="$(save_dialog)"
check "the overlay has the keys back: Ctrl+S opens it again" test -n "$dialog"
check "shown above the overlay" until_true dialog_seen "$dialog"
# The window manager's frame takes the pointer too: its title bar moves the dialog.
IFS=, read -r x y w h <<<"$(geometry "$dialog")"
for step in "mousemove $((x + w / 2)) $((y - 10))" "mousedown 1" "mousemove $((x + w / 2 - 30)) $((y - 10))" \
  "mousemove $((x + w / 2 - 60)) $((y - 10))" "mouseup 1"; do
  xdotool $step  # one at a time: the window manager starts a move on motion after the press
done
check "dragged by its title bar, it moves" until_true is $((x - 60)) left_of "$dialog"
mkdir -p "$HOME/chosen"
check "with the keyboard" until_true focused "$dialog"
xdotool key ctrl+a type --delay 30 "$HOME/chosen/picked.jpg"
xdotool key Return
check "Return closes the dialog" until_true gone "$dialog"
check "the file is written" until_true test -s "$HOME/chosen/picked.jpg"
until_true is "JPEG 240x160" picture_kind "$HOME/chosen/picked.jpg"
check "a JPEG of the selection's 240 × 160 ($(picture_kind "$HOME/chosen/picked.jpg"))" \
  is "JPEG 240x160" picture_kind "$HOME/chosen/picked.jpg"
check "the capture is finished" until_true is -32000 left_of "$overlay"

echo "$failures check(s) failed"
[ "$failures" = 0 ]
