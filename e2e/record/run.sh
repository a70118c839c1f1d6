#!/usr/bin/env bash
# Recording end to end: the real program, a private home, and a private PulseAudio server
# whose null sink plays a tone (the system sound a recording captures).
#   run.sh <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="$1"; out="$2"
source "$here/../lib/private_home.sh"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
mkdir -p "$out"

# Never the user's sound server: this one lives in the private runtime folder only.
pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target=stderr \
  --load="module-null-sink sink_name=vxtone" --load="module-native-protocol-unix" >/dev/null 2>"$out/pulseaudio.log" &
source "$here/../lib/waits.sh"
until_true pactl info >/dev/null 2>&1 || { echo "record e2e: PulseAudio did not start" >&2; cat "$out/pulseaudio.log" >&2; exit 1; }

# A 440 Hz tone, long enough for the whole run, played into the null sink.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:duration=600" -ac 2 "$work/tone.wav"
paplay --device=vxtone "$work/tone.wav" >/dev/null 2>&1 &
until_true sh -c 'pactl list short sink-inputs | grep -q .' || { echo "record e2e: the tone did not start" >&2; exit 1; }

# Not exec: the servers above must be stopped when the checks end, however they end.
node "$here/record.e2e.mjs" "$binary" "$out"
