#!/usr/bin/env bash
# Text extraction as the user sees it: from the press on the extract button to the first line
# shown in the panel, on an 800 × 600 region of text, 10 runs; prints each run and the median.
# Not part of CI.
#   bench/ocr_panel/run.sh [build-dir] [runs]
# The build folder needs `vantrix` and the OCR bundle; a release tree gives the figures that
# matter (the test tree runs under the sanitizers).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-10}"
if [ -z "${DISPLAY:-}" ]; then exec "$root/scripts/with-xvfb.sh" --size 1280x800 "$0" "$build" "$runs"; fi
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-bench-XXXXXX")"
wm_pid=""; bg_pid=""
cleanup() {
  for p in $bg_pid $wm_pid; do kill "$p" 2>/dev/null || true; done
  rm -rf "$home" 2>/dev/null || true
}
trap cleanup EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run" NO_COLOR=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Fourteen lines of English and Chinese text filling an 800 × 600 area.
font=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
args=()
for i in $(seq 0 13); do
  if [ $((i % 2)) = 0 ]; then text="Line $((i + 1)): the quick brown fox jumps over the lazy dog"; else text="第 $((i + 1)) 行：文字提取的速度测试，识别中文与英文"; fi
  args+=(-annotate "+120+$((110 + i * 40))" "$text")
done
convert -size 1280x800 xc:'#808080' -fill white -draw 'rectangle 100,80 899,679' \
  -font "$font" -pointsize 24 -fill black "${args[@]}" "$home/desktop.png"

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
display -window root "$home/desktop.png" >/dev/null 2>&1 &
bg_pid=$!
node "$root/bench/ocr_panel/panel.bench.mjs" "$build/vantrix" "$runs"
