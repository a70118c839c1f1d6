#!/usr/bin/env bash
# Recording end to end: the real program, a private home, and a private PulseAudio server
# whose null sink plays a tone (the system sound a recording captures).
#   run.sh <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="$1"; out="$2"
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-e2e-XXXXXX")"
pa_pid=""
tone_pid=""
cleanup() {
  [ -n "$tone_pid" ] && kill "$tone_pid" 2>/dev/null || true
  [ -n "$pa_pid" ] && kill "$pa_pid" 2>/dev/null && wait "$pa_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run" "$out"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run" PULSE_RUNTIME_PATH="$home/run/pulse"
export NO_COLOR=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Never the user's sound server: this one lives in the private runtime folder only.
pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target=stderr \
  --load="module-null-sink sink_name=vxtone" --load="module-native-protocol-unix" >/dev/null 2>"$out/pulseaudio.log" &
pa_pid=$!
source "$here/../lib/waits.sh"
until_true pactl info >/dev/null 2>&1 || { echo "record e2e: PulseAudio did not start" >&2; cat "$out/pulseaudio.log" >&2; exit 1; }

# A 440 Hz tone, long enough for the whole run, played into the null sink.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:duration=600" -ac 2 "$home/tone.wav"
paplay --device=vxtone "$home/tone.wav" >/dev/null 2>&1 &
tone_pid=$!
until_true sh -c 'pactl list short sink-inputs | grep -q .' || { echo "record e2e: the tone did not start" >&2; exit 1; }

# Not exec: the servers above must be stopped when the checks end, however they end.
node "$here/record.e2e.mjs" "$binary" "$out"
