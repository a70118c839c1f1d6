#!/usr/bin/env bash
# One size of the capture benchmark; runs inside scripts/with-xvfb.sh (see run.sh).
set -uo pipefail
build="$1" rounds="$2" size="$3"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]; else print "nan"}'; }
p95() { sort -n | awk '{a[NR]=$1} END {if (NR) {i=int(NR*0.95+0.999); print a[i]} else print "nan"}'; }

"$build/vantrix" >"$work/vantrix.out" 2>&1 &
ready=""
for _ in $(seq 1 300); do
  if grep -rqs "截图引擎就绪" "$work/vantrix.out" "$XDG_DATA_HOME"; then ready=1; break; fi
  sleep 0.1
done
[ -n "$ready" ] || { echo "$size: Vantrix did not get ready"; tail -20 "$work/vantrix.out"; exit 1; }
"$build/bench/capture_watch" --count 1 -- "$build/vantrix" >/dev/null  # warm-up capture
"$build/bench/capture_watch" --count "$rounds" -- "$build/vantrix" >"$work/vantrix.watch"
own=$(grep -rhos "触发→高清蓝框可见=[0-9.]*ms" "$work/vantrix.out" "$XDG_DATA_HOME" | tail -n "$rounds" | sed 's/.*=\([0-9.]*\)ms/\1/')
kill %1 2>/dev/null; wait 2>/dev/null

flameshot >"$work/flameshot.out" 2>&1 &
sleep 2
"$build/bench/capture_watch" --count 1 -- flameshot gui >/dev/null
"$build/bench/capture_watch" --count "$rounds" -- flameshot gui >"$work/flameshot.watch"

v=$(tail -1 "$work/vantrix.watch") f=$(tail -1 "$work/flameshot.watch")
vm=$(sed 's/^median_ms=\([0-9.na]*\).*/\1/' <<<"$v") fm=$(sed 's/^median_ms=\([0-9.na]*\).*/\1/' <<<"$f")
echo "== $size, $rounds captures =="
echo "Vantrix own summary (trigger→overlay visible): median=$(median <<<"$own")ms p95=$(p95 <<<"$own")ms"
echo "Vantrix from outside (relaunch → frozen desktop on screen): $v"
echo "flameshot from outside (flameshot gui → frozen desktop on screen): $f"
awk -v a="$fm" -v b="$vm" 'BEGIN { if (b > 0) printf "Vantrix is %.1f× faster than flameshot (outside medians)\n", a / b }'
