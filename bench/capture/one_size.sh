#!/usr/bin/env bash
# One size of the capture benchmark; runs inside scripts/with-xvfb.sh (see run.sh). Both
# programs run under openbox, as on a user's desktop; VANTRIX_BENCH_NO_WM=1 leaves it out.
set -uo pipefail
build="$1" rounds="$2" size="$3"
source "$(dirname "${BASH_SOURCE[0]}")/fresh_profile.sh"

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]; else print "nan"}'; }
p95() { sort -n | awk '{a[NR]=$1} END {if (NR) {i=int(NR*0.95+0.999); print a[i]} else print "nan"}'; }
own() {  # own <source>: the summary figures of the last $rounds captures from that source seen visible
  grep -hs "来源=$1 触发→高清蓝框可见=" "$work/vantrix.out" | tail -n "$rounds" | grep " visible=true" |
    grep -o "触发→高清蓝框可见=[0-9.]*ms" | sed 's/.*=\([0-9.]*\)ms/\1/'
}
unseen() {  # unseen <source>: how many of them a frame wait's cap left unseen (visible=false)
  grep -hs "来源=$1 触发→高清蓝框可见=" "$work/vantrix.out" | tail -n "$rounds" | grep -c " visible=false"
}
watch_median() { sed 's/^median_ms=\([0-9.na]*\).*/\1/' <<<"$1"; }

wm=none
if [ -z "${VANTRIX_BENCH_NO_WM:-}" ] && command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=openbox
  sleep 0.5
fi

"$build/vantrix" >"$work/vantrix.out" 2>&1 &
vantrix=$!
ready=""
for _ in $(seq 1 300); do
  if grep -qs "截图引擎就绪" "$work/vantrix.out"; then ready=1; break; fi
  sleep 0.1
done
[ -n "$ready" ] || { echo "$size: Vantrix did not get ready"; tail -20 "$work/vantrix.out"; exit 1; }
sleep 1
# No warm-up: the first capture of a fresh profile counts, as a user meets it.
"$build/bench/capture_watch" --count "$rounds" --gap-ms "${VANTRIX_BENCH_GAP_MS:-200}" --key F1 >"$work/vantrix-key.watch"
own_key=$(own hotkey)
if [ -n "${VANTRIX_BENCH_HOTKEY_ONLY:-}" ]; then
  kill "$vantrix" 2>/dev/null; wait "$vantrix" 2>/dev/null
  echo "== $size, $rounds captures, window manager: $wm, hot key only =="
  echo "Vantrix own summary, hot key (trigger→overlay visible): median=$(median <<<"$own_key")ms p95=$(p95 <<<"$own_key")ms not-seen=$(unseen hotkey)"
  echo "Vantrix from outside (F1 → frozen desktop on screen): $(tail -1 "$work/vantrix-key.watch")"
  grep -h "stale\|white\|flash\|no overlay" "$work/vantrix-key.watch" | grep -v median_ms || true
  [ -n "${VANTRIX_BENCH_KEEP:-}" ] && cp "$work"/*.watch "$work"/vantrix.out "$VANTRIX_BENCH_KEEP"/ 2>/dev/null
  exit 0
fi
"$build/bench/capture_watch" --count "$rounds" -- "$build/vantrix" >"$work/vantrix-relaunch.watch"
own_relaunch=$(own relaunch)
kill "$vantrix" 2>/dev/null; wait "$vantrix" 2>/dev/null

flameshot >"$work/flameshot.out" 2>&1 &
flameshot=$!
sleep 2
"$build/bench/capture_watch" --count 1 -- flameshot gui >/dev/null
"$build/bench/capture_watch" --count "$rounds" -- flameshot gui >"$work/flameshot.watch"
kill "$flameshot" 2>/dev/null; wait "$flameshot" 2>/dev/null

k=$(tail -1 "$work/vantrix-key.watch") r=$(tail -1 "$work/vantrix-relaunch.watch") f=$(tail -1 "$work/flameshot.watch")
echo "== $size, $rounds captures each, window manager: $wm =="
echo "Vantrix own summary, hot key (trigger→overlay visible): median=$(median <<<"$own_key")ms p95=$(p95 <<<"$own_key")ms not-seen=$(unseen hotkey)"
echo "Vantrix own summary, relaunch: median=$(median <<<"$own_relaunch")ms p95=$(p95 <<<"$own_relaunch")ms not-seen=$(unseen relaunch)"
echo "Vantrix from outside (F1 → frozen desktop on screen): $k"
echo "Vantrix from outside (relaunch → frozen desktop on screen): $r"
echo "flameshot from outside (flameshot gui → frozen desktop on screen): $f"
awk -v a="$(watch_median "$f")" -v b="$(watch_median "$k")" \
  'BEGIN { if (b > 0) printf "Vantrix (F1) is %.1f× faster than flameshot (outside medians)\n", a / b }'
[ -n "${VANTRIX_BENCH_KEEP:-}" ] && cp "$work"/*.watch "$work"/vantrix.out "$VANTRIX_BENCH_KEEP"/ 2>/dev/null
exit 0
