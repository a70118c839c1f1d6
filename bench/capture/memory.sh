#!/usr/bin/env bash
# Memory of the program and its WebKit processes (PSS, from /proc/<pid>/smaps_rollup): idle
# 15 s and 40 s after the overlay is ready (it gives its warmed-up texture back after 30 s without
# use), then every 50 captures (F1, ended with Esc) up to <captures>, each step with the CPU
# time the program and its WebKit processes spent per capture over those captures (user and
# system, all threads), and idle again 20 s and 40 s after the last. Then, for reference, the
# same for a web view with nothing of ours in it (vantrix_blank_view: an empty page, then one
# with a 1 x 1 WebGL2 canvas). Runs inside scripts/with-xvfb.sh:
#   scripts/with-xvfb.sh --size 1920x1080 bench/capture/memory.sh <build-dir> [captures]
# (500 captures unless told). A fresh profile opens the first-run guide, whose window then
# stays open; VANTRIX_BENCH_GUIDE_SHOWN=1 starts as a profile that has seen it. Not part of CI.
set -uo pipefail
build="$1" total="${2:-500}"
source "$(dirname "${BASH_SOURCE[0]}")/fresh_profile.sh"
if [ "${VANTRIX_BENCH_GUIDE_SHOWN:-0}" = 1 ]; then
  printf '{"esc_confirm_disabled":true,"guide_shown":true}' >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json"
fi
command -v openbox >/dev/null && { openbox --sm-disable >/dev/null 2>&1 & sleep 0.5; }

"$build/vantrix" >"$work/vantrix.out" 2>&1 &
program=$!
for _ in $(seq 1 600); do grep -qs "截图引擎就绪" "$work/vantrix.out" && break; sleep 0.1; done

processes() { echo "$program" $(pgrep -P "$program"); }

# Beside each PSS its anonymous part: the rest is the process's share of library and other
# file pages, which comes and goes with what the machine's page cache keeps.
pss() {  # pss <when>: one line per process (the program and its children), then the sum
  local total=0 total_anon=0 kb anon pid
  echo "$1:"
  for pid in $(processes); do
    read -r kb anon < <(awk '/^Pss:/ {p = $2} /^Pss_Anon:/ {a = $2} END {print p, a}' "/proc/$pid/smaps_rollup" 2>/dev/null)
    [ -n "$kb" ] && [ -n "$anon" ] || continue
    printf '  %-22s %5d MB (anonymous %d MB)\n' "$(cat "/proc/$pid/comm")" $((kb / 1024)) $((anon / 1024))
    total=$((total + kb)) total_anon=$((total_anon + anon))
  done
  printf '  %-22s %5d MB (anonymous %d MB)\n' "total" $((total / 1024)) $((total_anon / 1024))
}

cpu_ticks() {  # user and system clock ticks of the program and its children, all threads
  local ticks=0 pid t
  for pid in $(processes); do
    t=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) && ticks=$((ticks + t))
  done
  echo "$ticks"
}
hz=$(getconf CLK_TCK)

sleep 15
pss "idle 15 s after the overlay is ready"
sleep 25
pss "idle 40 s after the overlay is ready"
done_count=0
while [ "$done_count" -lt "$total" ]; do
  step=$((total - done_count < 50 ? total - done_count : 50))
  before=$(cpu_ticks)
  "$build/bench/capture_watch" --count "$step" --gap-ms 300 --key F1 >"$work/watch" 2>&1
  spent=$(($(cpu_ticks) - before))
  done_count=$((done_count + step))
  pss "after $done_count captures ($(tail -1 "$work/watch" | grep -o '^median_ms=[0-9.]*'))"
  awk -v t="$spent" -v hz="$hz" -v n="$step" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    'BEGIN { printf "  %-22s %5.2f s (load %s)\n", "CPU per capture", t / hz / n, load }'
done
sleep 20
pss "idle 20 s after $total captures"
sleep 20
pss "idle 40 s after $total captures"

# For reference, the same figures for a web view with nothing of ours in it, set up as the
# program's are. Each runs alone: processes that map the same libraries share those pages, which
# lowers each one's PSS.
alive() {  # alive <pid>: the process runs (an ended child not yet waited for does not)
  local state
  state=$(ps -o stat= -p "$1") && [ "${state:0:1}" != Z ]
}
end_all() {  # end_all: end $program and wait until each of its processes is gone
  local pids pid
  pids=$(processes)
  kill "$program" 2>/dev/null
  for pid in $pids; do
    for _ in $(seq 1 100); do alive "$pid" || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  wait "$program" 2>/dev/null
}
blank_view() {  # blank_view <what> [argument]: the reference view's figures 20 s after it loaded
  "$build/bench/vantrix_blank_view" "${@:2}" >"$work/blank.out" 2>&1 &
  program=$!
  for _ in $(seq 1 300); do grep -qs ready "$work/blank.out" && break; sleep 0.1; done
  sleep 20
  pss "for reference, $1, 20 s after it loaded"
  end_all
}
end_all
blank_view "an empty page in a web view of the screen's size"
blank_view "the same with a 1 × 1 WebGL2 canvas drawn once (the GL driver loaded)" --webgl
