#!/usr/bin/env bash
# Records 10 s of a moving 1920x1080 picture at 30 fps as MP4 and as GIF, with system sound
# from a private PulseAudio server, and prints the figures; then records a flashing, beeping
# square with a 2 s pause halfway and prints how sound and picture keep step across the
# pause. Not part of CI.
#   [RUNS="mp4 gif"] [KEEP=<folder>] [BENCH=<record_bench>] bench/record/run.sh [build-dir] [seconds]
# BENCH runs another build of the bench (an earlier one, to compare).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/test}"
secs="${2:-10}"
if [ -z "${VANTRIX_RECORD_BENCH_INNER:-}" ]; then
  cmake --build "$build" --target record_bench -j "${JOBS:-3}" >/dev/null
  export VANTRIX_RECORD_BENCH_INNER=1
  exec "$root/scripts/with-xvfb.sh" --size 1920x1080 "$0" "$build" "$secs"
fi
bench="${BENCH:-$build/bench/record_bench}"
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-bench-XXXXXX")"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" PULSE_RUNTIME_PATH="$home/run/pulse"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --load="module-null-sink sink_name=vxtone" \
  --load="module-native-protocol-unix" >/dev/null 2>&1 &
pids+=($!)
source "$root/e2e/lib/waits.sh"
until_true pactl info >/dev/null 2>&1
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:duration=120" -ac 2 "$home/tone.wav"
paplay --device=vxtone "$home/tone.wav" >/dev/null 2>&1 & pids+=($!)
# Something that changes every frame over the whole screen, as a video playing would.
SDL_AUDIODRIVER=dummy ffplay -hide_banner -loglevel error -fs -an -f lavfi -i "testsrc2=size=1920x1080:rate=30" >/dev/null 2>&1 & pids+=($!)
until_true sh -c 'xwininfo -root -tree | grep -q "testsrc2\|ffplay\|lavfi"'
# The flashing, beeping square, started early: the player's own sound and picture take a few
# seconds to settle into a steady offset.
node "$root/e2e/record/av_sync.mjs" play & pids+=($!)
until_true sh -c '[ "$(pactl list short sink-inputs | wc -l)" -ge 2 ] && xwininfo -root -tree | grep -q "240x240+0+0"'
for kind in ${RUNS-mp4 gif}; do "$bench" "$kind" "$secs"; done
"$bench" paused "$secs" | tee "$home/paused.txt"
paused="$(sed -n 's/^  file: //p' "$home/paused.txt")"
# The pause falls between half the time and up to two seconds later in the file.
node "$root/e2e/record/av_sync.mjs" "$paused" "$(( secs / 2 ))" "$(( secs / 2 + 2 ))"
# KEEP=<folder> keeps the paused recording for a look.
if [ -n "${KEEP:-}" ]; then cp "$paused" "$KEEP/"; fi
