#!/usr/bin/env bash
# End-to-end run of presentation mode under a private Xvfb, openbox and session bus, with a
# GNOME-style schema set of its own whose values live in the dconf database of the private
# home (dconf is what GNOME, Cinnamon and MATE keep their settings in):
#   e2e/presentation/acceptance.sh <build-dir> <output folder>
# 1. The presentation hot key switches on: one more virtual desktop (and it is current), the
#    colour scheme, wallpaper and desktop-icon keys changed, the baseline file present.
# 2. Pressed again it switches off: every key back as it was (a key that was never set is
#    unset again), the extra desktop gone and the earlier one current, the file removed.
# 3. Switched on, the program is killed (SIGKILL) and started again: switching off still
#    restores the original values and closes the desktop it opened.
set -uo pipefail
build="$1"; out="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Always a bus of its own: the dconf service started on it must write into the private home.
if [ -z "${DISPLAY:-}" ] || [ -z "${VANTRIX_IN_DBUS_SESSION:-}" ]; then unset VANTRIX_IN_DBUS_SESSION; exec "$here/../../scripts/with-xvfb.sh" --size 1024x768 "$0" "$@"; fi

source "$here/../lib/private_home.sh"
[ -n "$out" ] || out="$work/out"
mkdir -p "$out"
wait_text() {  # wait_text <fixed text> <file>: at most 60 s
  for _ in $(seq 1 600); do grep -qF -- "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
until_true() {  # until_true <command...>: at most 30 s
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do "$@" && return 0; sleep 0.1; done
  return 1
}

# The schemas, compiled into a folder of this run; the values go to dconf, whose service the
# bus starts with the private home's folders. (GLib's key-file store is no stand-in: it reloads
# its file on the main thread while another thread writes, and loses writes that way.)
schemas="$work/schemas"
mkdir -p "$schemas"
glib-compile-schemas --targetdir="$schemas" /usr/share/glib-2.0/schemas || { echo "FAILED: schemas"; exit 1; }
export GSETTINGS_SCHEMA_DIR="$schemas" GSETTINGS_BACKEND=dconf XDG_CURRENT_DESKTOP=GNOME
unset DCONF_PROFILE
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.UpdateActivationEnvironment \
  "{'HOME': '$HOME', 'XDG_CONFIG_HOME': '$XDG_CONFIG_HOME', 'XDG_RUNTIME_DIR': '$XDG_RUNTIME_DIR'}" >/dev/null ||
  { echo "FAILED: the bus's activation environment"; exit 1; }
baseline="$XDG_CONFIG_HOME/com.vantrix.app/desktop-baseline.json"

openbox --sm-disable >"$out/openbox.log" 2>&1 &
until_true sh -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" || { echo "FAILED: openbox"; exit 1; }
desktops() { xprop -root _NET_NUMBER_OF_DESKTOPS | awk '{print $3}'; }
current() { xprop -root _NET_CURRENT_DESKTOP | awk '{print $3}'; }
xdotool set_num_desktops 2
until_true test "$(desktops)" = 2
xdotool set_desktop 1
until_true test "$(current)" = 1

# The user's desktop: a wallpaper of their own, icons shown, the colour scheme never set.
gsettings set org.gnome.desktop.background picture-uri 'file:///home/me/cat.png'
gsettings set org.gnome.desktop.background show-desktop-icons true
keys=("org.gnome.desktop.interface color-scheme" "org.gnome.desktop.background picture-uri"
      "org.gnome.desktop.background picture-uri-dark" "org.gnome.desktop.background picture-options"
      "org.gnome.desktop.background show-desktop-icons")
values() { for k in "${keys[@]}"; do echo "$k = $(gsettings get $k)"; done; }
values >"$out/before.txt"
# The preset asks for the dark look with its wallpaper, hidden icons and a new desktop.
printf '{"language":"en","desktop_preset":{"icons_hidden":true,"theme":"dark","wallpaper":true,"new_virtual_desktop":true}}' \
  >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json"

vantrix_pid=""
start() {  # start <name>: the program, until its tray is ready and its overlay warmed up
  "$build/vantrix" >"$out/run-$1.out" 2>&1 &
  vantrix_pid=$!
  # A window the warm-up shows on the first desktop would take the user back there.
  wait_text "✅ Vantrix" "$out/run-$1.out" && wait_text "[截图引擎就绪]" "$out/run-$1.out"
}
state() {  # what the checks look at, for the log of a failed run
  echo "desktops=$(desktops) current=$(current) baseline=$([ -f "$baseline" ] && echo yes || echo no)"
  values
}
becomes() {  # becomes <state check>: until it holds, at most 30 s; else the state goes to the log
  until_true "$1" && return 0
  state
  return 1
}
is_on() {
  [ "$(desktops)" = 3 ] && [ "$(current)" = 2 ] && [ -f "$baseline" ] &&
    [ "$(gsettings get org.gnome.desktop.interface color-scheme)" = "'prefer-dark'" ] &&
    [ "$(gsettings get org.gnome.desktop.background show-desktop-icons)" = "false" ] &&
    [ "$(gsettings get org.gnome.desktop.background picture-uri)" != "'file:///home/me/cat.png'" ]
}
is_off() {
  [ "$(desktops)" = 2 ] && [ "$(current)" = 1 ] && [ ! -f "$baseline" ] && values | diff -q "$out/before.txt" - >/dev/null
}

check "the program starts" start first
xdotool key Pause
check "the hot key switches on: a new desktop, the preset's keys, the baseline" becomes is_on
cp "$baseline" "$out/baseline.json" 2>/dev/null
check "the log names the switch" wait_text "[演示模式] 切换为 开启" "$out/run-first.out"
xdotool key Pause
check "the hot key switches off: every value back, the extra desktop gone, the file removed" becomes is_off
check "a key never set is unset again" sh -c "! dconf read /org/gnome/desktop/interface/color-scheme | grep -q ."

xdotool key Pause
check "on again" becomes is_on
# The switch has changed the desktop before it records itself: the kill comes once it has
# done both, as it would for a user, not in between.
switched_on_twice() { [ "$(grep -cF "[演示模式] 切换为 开启" "$out/run-first.out")" = 2 ]; }
check "and recorded" until_true switched_on_twice
kill -KILL "$vantrix_pid"
wait "$vantrix_pid" 2>/dev/null
check "still on after the kill" is_on
check "the program starts again" start second
xdotool key Pause
check "after a kill and a start, switching off still restores everything" becomes is_off
kill -TERM "$vantrix_pid" 2>/dev/null
wait "$vantrix_pid" 2>/dev/null
check "no sanitizer report" sh -c "! grep -E 'AddressSanitizer|runtime error:' '$out'/run-*.out"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
