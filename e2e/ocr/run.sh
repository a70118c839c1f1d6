#!/usr/bin/env bash
# Text extraction and QR reading in the real program under openbox, on a desktop that shows
# rendered English and Chinese text and three QR codes; and the OCR program replaced by one
# that hangs and by one that prints garbage.
#   run.sh <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="$1"; out="$2"
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-ocr-XXXXXX")"
wm_pid=""; bg_pid=""
cleanup() {
  for p in $bg_pid $wm_pid; do kill "$p" 2>/dev/null || true; done
  # A program still closing may write its caches a moment longer.
  rm -rf "$home" 2>/dev/null || true
}
trap cleanup EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run" "$out"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
export NO_COLOR=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

font=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
# Text on white at the top left, three codes on white below it.
qrencode -s 6 -m 2 -o "$home/qr1.png" 'https://example.com/a?b=1&c=2'
qrencode -s 6 -m 2 -o "$home/qr2.png" 'Hello QR 你好'
qrencode -s 6 -m 2 -o "$home/qr3.png" 'WIFI:S:vantrix;T:WPA;P:pa ss;;'
convert -size 1280x800 xc:'#808080' \
  -fill white -draw 'rectangle 100,60 899,379' \
  -font "$font" -pointsize 40 -fill black \
  -annotate +140+140 'Hello Vantrix OCR' -annotate +140+230 '文字提取测试' -annotate +140+320 'Second line 123' \
  -fill white -draw 'rectangle 100,420 899,759' \
  "$home/qr1.png" -geometry +140+460 -composite \
  "$home/qr2.png" -geometry +400+460 -composite \
  "$home/qr3.png" -geometry +660+460 -composite \
  "$home/desktop.png"
cp "$home/desktop.png" "$out/desktop.png"

openbox --sm-disable >"$out/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
display -window root "$home/desktop.png" >/dev/null 2>&1 &
bg_pid=$!
node "$here/ocr.e2e.mjs" "$binary" "$out" "$home"
