#!/usr/bin/env bash
# One size of the capture benchmark; runs inside scripts/with-xvfb.sh (see run.sh). Both
# programs run at once under openbox, as on a user's desktop, and take turns in batches of
# five captures, so that a machine whose load drifts weighs on both alike:
#   Vantrix by its capture hot key (F1); flameshot by "flameshot gui" (a client process that
#   asks the running flameshot) and by its tray icon (the panel's click, sent over D-Bus to
#   its StatusNotifierItem: the warm path with no process started but the D-Bus call's own);
#   each with the pointer over the bare desktop and over a window (whose surroundings both
#   tools shade).
# VANTRIX_BENCH_NO_WM=1 leaves the window manager out; VANTRIX_BENCH_GAP_MS sets the pause
# between captures (5000 ms unless told: users take captures seconds apart);
# VANTRIX_BENCH_HOTKEY_ONLY=1 times Vantrix alone; VANTRIX_BENCH_KEEP=<dir> keeps the files.
set -uo pipefail
build="$1" rounds="$2" size="$3"
source "$(dirname "${BASH_SOURCE[0]}")/fresh_profile.sh"
gap="${VANTRIX_BENCH_GAP_MS:-5000}"
batch=5

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]; else print "nan"}'; }
p95() { sort -n | awk '{a[NR]=$1} END {if (NR) {i=int(NR*0.95+0.999); print a[i]} else print "nan"}'; }
# figure <watch file> <field>: the field's values of every timed round ("nan" left out)
figure() { grep -o " $2=[0-9.]*ms" "$1" | sed 's/.*=\([0-9.]*\)ms/\1/'; }
rounds_with() { grep -c "^round .*$2" "$1" || true; }
summary() {  # summary <watch file>: the figures of one tool and pointer
  local f="$1"
  printf 'frozen desktop median=%sms p95=%sms | shaded overlay median=%sms p95=%sms | rounds=%s failures=%s stale=%s white=%s flashes=%s reframed=%s' \
    "$(figure "$f" frozen-desktop-visible | median)" "$(figure "$f" frozen-desktop-visible | p95)" \
    "$(figure "$f" overlay-visible | median)" "$(figure "$f" overlay-visible | p95)" \
    "$(grep -c "frozen-desktop-visible" "$f" || true)" "$(rounds_with "$f" "no overlay")" \
    "$(rounds_with "$f" "stale=")" "$(rounds_with "$f" "white=")" "$(rounds_with "$f" " flash")" "$(rounds_with "$f" " reframed")"
}
ratio() {  # ratio <a watch> <b watch> <field>: how many times b's median is a's
  awk -v a="$(figure "$1" "$3" | median)" -v b="$(figure "$2" "$3" | median)" \
    'BEGIN { if (a > 0 && b > 0) printf "%.1f×", b / a; else printf "n/a" }'
}
own() {  # the summary figures of Vantrix's hot-key captures seen visible
  grep -hs "来源=hotkey 触发→高清蓝框可见=" "$work/vantrix.out" | grep " visible=true" |
    grep -o "触发→高清蓝框可见=[0-9.]*ms" | sed 's/.*=\([0-9.]*\)ms/\1/'
}

wm=none
if [ -z "${VANTRIX_BENCH_NO_WM:-}" ] && command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=openbox
  sleep 0.5
fi

"$build/vantrix" >"$work/vantrix.out" 2>&1 &
ready=""
for _ in $(seq 1 300); do
  if grep -qs "截图引擎就绪" "$work/vantrix.out"; then ready=1; break; fi
  sleep 0.1
done
[ -n "$ready" ] || { echo "$size: Vantrix did not get ready"; tail -20 "$work/vantrix.out"; exit 1; }

tools=(vantrix)
if [ -z "${VANTRIX_BENCH_HOTKEY_ONLY:-}" ]; then
  # flameshot's tray icon needs a panel: the stand-in one of the tests.
  "$build/tests/vantrix_fake_desktop" >"$work/panel.out" 2>&1 &
  for _ in $(seq 1 50); do grep -qs ready "$work/panel.out" && break; sleep 0.1; done
  flameshot >"$work/flameshot.out" 2>&1 &
  flameshot_pid=$!
  item=""
  for _ in $(seq 1 100); do
    item=$(grep "registered [^ ]* org.kde.StatusNotifierItem-$flameshot_pid-" "$work/panel.out" | awk '{print $2}' | tail -1)
    [ -n "$item" ] && break
    sleep 0.1
  done
  tools+=(flameshot-gui)
  if [ -n "$item" ]; then tools+=(flameshot-tray); else echo "$size: flameshot's tray icon never registered; its tray path is not timed"; fi
  sleep 2
  # flameshot's first capture shows its help; warmed up once, not counted.
  "$build/bench/capture_watch" --count 1 -- flameshot gui >/dev/null
fi
sleep 1

trigger() {  # the watcher's trigger arguments of a tool
  case "$1" in
    vantrix) echo "--key F1" ;;
    flameshot-gui) echo "-- flameshot gui" ;;
    flameshot-tray) echo "-- gdbus call --session --dest $item --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.Activate 0 0" ;;
  esac
}
# No warm-up for Vantrix: its first capture of a fresh profile counts, as a user meets it.
for ((done_rounds = 0; done_rounds < rounds; done_rounds += batch)); do
  n=$((rounds - done_rounds < batch ? rounds - done_rounds : batch))
  for pointer in desktop window; do
    for tool in "${tools[@]}"; do
      opts=(--count "$n" --gap-ms "$gap")
      [ "$pointer" = window ] && opts+=(--over-window)
      # shellcheck disable=SC2046
      "$build/bench/capture_watch" "${opts[@]}" $(trigger "$tool") | grep "^round" >>"$work/$tool-$pointer.watch"
    done
  done
done

echo "== $size, $rounds captures per tool and pointer, ${gap} ms apart, window manager: $wm, load average $(cut -d' ' -f1-3 /proc/loadavg) =="
echo "Vantrix own summary line (trigger → overlay painted): median=$(own | median)ms p95=$(own | p95)ms not-seen=$(grep -hs "来源=hotkey 触发→高清蓝框可见=" "$work/vantrix.out" | grep -c " visible=false")"
for pointer in desktop window; do
  for tool in "${tools[@]}"; do
    echo "$tool, pointer over the $pointer: $(summary "$work/$tool-$pointer.watch")"
  done
  for tool in "${tools[@]:1}"; do
    echo "  Vantrix against $tool, pointer over the $pointer: frozen desktop $(ratio "$work/vantrix-$pointer.watch" "$work/$tool-$pointer.watch" frozen-desktop-visible) faster, shaded overlay $(ratio "$work/vantrix-$pointer.watch" "$work/$tool-$pointer.watch" overlay-visible) faster"
  done
done
grep -h "stale=\|white=\|flash\|no overlay" "$work"/*.watch | sed 's/^/  /' || true
[ -n "${VANTRIX_BENCH_KEEP:-}" ] && cp "$work"/*.watch "$work"/vantrix.out "$VANTRIX_BENCH_KEEP"/ 2>/dev/null
exit 0
