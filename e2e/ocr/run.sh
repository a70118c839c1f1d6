#!/usr/bin/env bash
# Text extraction and QR reading in the real program under openbox, on a desktop that shows
# rendered English and Chinese text and three QR codes; and the OCR program replaced by one
# that hangs and by one that prints garbage.
#   run.sh <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="$1"; out="$2"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
mkdir -p "$out"

font=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
# Text on white at the top left, three codes on white below it.
qrencode -s 6 -m 2 -o "$work/qr1.png" 'https://example.com/a?b=1&c=2'
qrencode -s 6 -m 2 -o "$work/qr2.png" 'Hello QR 你好'
# Control characters make the reader take a code for binary data: they must still come back as sent.
qrencode -s 6 -m 2 -o "$work/qr3.png" "$(printf 'line one\nline two\tpa ss\033[0m')"
convert -size 1280x800 xc:'#808080' \
  -fill white -draw 'rectangle 100,60 899,379' \
  -font "$font" -pointsize 40 -fill black \
  -annotate +140+140 'Hello Vantrix OCR' -annotate +140+230 '文字提取测试' -annotate +140+320 'Second line 123' \
  -fill white -draw 'rectangle 100,420 899,759' \
  "$work/qr1.png" -geometry +140+460 -composite \
  "$work/qr2.png" -geometry +400+460 -composite \
  "$work/qr3.png" -geometry +660+460 -composite \
  "$work/desktop.png"
cp "$work/desktop.png" "$out/desktop.png"

start_openbox "$out/openbox.log"
display -window root "$work/desktop.png" >/dev/null 2>&1 &
node "$here/ocr.e2e.mjs" "$binary" "$out" "$work"
