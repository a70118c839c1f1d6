#!/usr/bin/env bash
# End-to-end run of the hot keys and the tray under a private Xvfb and session bus:
#   e2e/hotkeys/acceptance.sh <build-dir>
# 1. With another program holding the paste key F3, the start-up notification names that
#    slot with the exact text; pressing the capture key F1 opens a capture.
# 2. The tray menu read over D-Bus lists its eleven entries in order, in English and (on a
#    start in Chinese) in Chinese; a left click on the icon captures; "quit" ends the
#    program with exit code 0.
set -uo pipefail
build="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" --size 1280x800 "$0" "$@"; fi

source "$here/../lib/private_home.sh"
wait_for() {  # wait_for <fixed text> <file>: at most 60 s
  wait_count 1 "$1" "$2"
}
wait_count() {  # wait_count <n> <fixed text> <file>: until the text is on n lines, at most 60 s
  for _ in $(seq 1 600); do [ "$(grep -cF -- "$2" "$3" 2>/dev/null)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}
menu_is() {  # menu_is <wanted> <got>: the newest registration's menu, read until it matches, at most 60 s
  for _ in $(seq 1 600); do labels >"$2" 2>/dev/null; diff -q "$1" "$2" >/dev/null && return 0; sleep 0.1; done
  diff "$1" "$2"
}

# The panel and the notification server.
"$build/tests/vantrix_fake_desktop" >"$work/desktop.out" 2>&1 &
wait_for "ready" "$work/desktop.out" || { echo "FAILED: the fake desktop did not start"; exit 1; }

vantrix_pid=""
start() {  # start <name>: the program, until its tray is ready
  "$build/vantrix" >"$work/run-$1.out" 2>&1 &
  vantrix_pid=$!
  program_log="$program_log $work/run-$1.out"
  wait_for "✅ Vantrix" "$work/run-$1.out"
}
# The tray's bus name as the watcher got it, for the newest registration.
item() { grep '^registered ' "$work/desktop.out" | tail -1 | awk '{print $3}'; }
# The menu's labels in order, one a line (TAB as \t), and the id of one label.
labels() {
  gdbus call --session --dest "$(item)" --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' |
    grep -o "'label': <'[^']*'>\|'type': <'separator'>" | sed -e "s/^'label': <'//" -e "s/'>$//" -e "s/^'type': <'separator/---/"
}
menu_id() {
  gdbus call --session --dest "$(item)" --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' |
    grep -o "([0-9]*, {[^}]*'label': <'$1'>" | grep -o '^([0-9]*' | tr -d '('
}

# 1: the paste key is held by another program.
"$build/tests/vantrix_hold_key" F3 >"$work/hold.out" 2>&1 &
wait_for "held" "$work/hold.out" || echo "FAILED: the key holder did not start"
check "the program starts with its tray" start en
check "the paste key's refusal is logged" wait_for "⚠ 贴图快捷键 F3 注册失败" "$work/run-en.out"
check "the notification names the paste slot with the exact text" \
  wait_for '"body":"Paste: F3\nMay be in use by another app"' "$work/desktop.out"
check "only the paste key failed" test "$(grep -c '^notify ' "$work/desktop.out")" = 1
check "the overlay page is ready" wait_for "截图引擎就绪" "$work/run-en.out"
xdotool key F1
check "pressing F1 starts a capture from the hot key" wait_for "开始截图 capture_id=1 source=hotkey" "$work/run-en.out"
check "the overlay shows that capture" wait_for "截图性能汇总] capture_id=1 来源=hotkey" "$work/run-en.out"
xdotool key Escape
sleep 0.5

# 2: the tray as the panel sees it.
check "the tray registered with the panel" wait_for "registered " "$work/desktop.out"
labels >"$work/labels-en.txt"
printf '%s\n' 'Screenshot\tF1' 'Capture & Copy\tAlt + C' 'Custom Capture\tAlt + F1' 'Edit Image…' 'Paste\tF3' \
  'Hide all pins\tShift + F3' 'Presentation mode' 'Settings' '---' 'Restart' 'Quit' >"$work/want-en.txt"
check "the English menu in order" diff "$work/want-en.txt" "$work/labels-en.txt"
gdbus call --session --dest "$(item)" --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.Activate -- 0 0 >/dev/null
check "a left click starts a capture from the tray" wait_for "source=tray-click" "$work/run-en.out"
xdotool key Escape
sleep 0.5
quit_id="$(menu_id Quit)"
gdbus call --session --dest "$(item)" --object-path /MenuBar --method com.canonical.dbusmenu.Event -- \
  "$quit_id" clicked '<0>' 0 >/dev/null
wait "$vantrix_pid"
check "quit ends the program with exit code 0" test "$?" = 0
kill %2 2>/dev/null  # the key holder

mkdir -p "$XDG_CONFIG_HOME/com.vantrix.app"
sed -i 's/"language": *"[^"]*"/"language": "zh-CN"/' "$XDG_CONFIG_HOME/com.vantrix.app/settings.json"
check "the program starts again in Chinese" start zh
# Until the second start registers its own tray, the newest registration is the first one's.
check "the second start registered its tray" wait_count 2 "registered " "$work/desktop.out"
printf '%s\n' '截图\tF1' '截图并复制\tAlt + C' '自定义截图\tAlt + F1' '编辑图片…' '贴图\tF3' '隐藏全部贴图\tShift + F3' \
  '演示模式' '设置' '---' '重启' '退出' >"$work/want-zh.txt"
check "the Chinese menu in order" menu_is "$work/want-zh.txt" "$work/labels-zh.txt"
gdbus call --session --dest "$(item)" --object-path /MenuBar --method com.canonical.dbusmenu.Event -- \
  "$(menu_id 退出)" clicked '<0>' 0 >/dev/null
wait "$vantrix_pid"
check "quit from the Chinese menu ends with exit code 0" test "$?" = 0

[ -n "${VANTRIX_E2E_KEEP:-}" ] && cp "$work"/*.out "$work"/*.txt "$VANTRIX_E2E_KEEP"/ 2>/dev/null
if [ "$failures" -gt 0 ]; then
  echo "--- desktop"; cat "$work/desktop.out"
fi
echo "hot keys and tray acceptance: $failures failed"
exit $((failures > 0))
