#!/usr/bin/env bash
# Memory of the program and its WebKit processes (PSS, from /proc/<pid>/smaps_rollup): idle
# after start, then every 50 captures (F1, ended with Esc) up to <captures>, and idle again
# 20 s after the last. Runs inside scripts/with-xvfb.sh:
#   scripts/with-xvfb.sh --size 1920x1080 bench/capture/memory.sh <build-dir> [captures]
# (500 captures unless told). Not part of CI.
set -uo pipefail
build="$1" total="${2:-500}"
source "$(dirname "${BASH_SOURCE[0]}")/fresh_profile.sh"
command -v openbox >/dev/null && { openbox --sm-disable >/dev/null 2>&1 & sleep 0.5; }

"$build/vantrix" >"$work/vantrix.out" 2>&1 &
program=$!
for _ in $(seq 1 600); do grep -qs "截图引擎就绪" "$work/vantrix.out" && break; sleep 0.1; done

pss() {  # pss <when>: one line per process (the program and its children), then the sum
  local total=0 kb pid
  echo "$1:"
  for pid in $program $(pgrep -P "$program"); do
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null) || continue
    [ -n "$kb" ] || continue
    printf '  %-22s %5d MB\n' "$(cat "/proc/$pid/comm")" $((kb / 1024))
    total=$((total + kb))
  done
  printf '  %-22s %5d MB\n' "total" $((total / 1024))
}

sleep 15
pss "idle after start"
done_count=0
while [ "$done_count" -lt "$total" ]; do
  step=$((total - done_count < 50 ? total - done_count : 50))
  "$build/bench/capture_watch" --count "$step" --gap-ms 300 --key F1 >"$work/watch" 2>&1
  done_count=$((done_count + step))
  pss "after $done_count captures ($(tail -1 "$work/watch" | grep -o '^median_ms=[0-9.]*'))"
done
sleep 20
pss "idle 20 s after $total captures"
