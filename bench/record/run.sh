#!/usr/bin/env bash
# Records 10 s of a moving 1920x1080 picture at 30 fps as MP4 and as GIF, with system sound
# from a private PulseAudio server, and prints the figures. Not part of CI.
#   bench/record/run.sh [build-dir] [seconds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/test}"
secs="${2:-10}"
if [ -z "${VANTRIX_RECORD_BENCH_INNER:-}" ]; then
  cmake --build "$build" --target record_bench -j "${JOBS:-3}" >/dev/null
  export VANTRIX_RECORD_BENCH_INNER=1
  exec "$root/scripts/with-xvfb.sh" --size 1920x1080 "$0" "$build" "$secs"
fi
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
for kind in mp4 gif; do "$build/bench/record_bench" "$kind" "$secs"; done
