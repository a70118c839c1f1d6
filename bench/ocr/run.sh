#!/usr/bin/env bash
# Builds a Release glyphex in build/bench and compares it with Tesseract on rendered pictures.
#   bench/ocr/run.sh [--runs N] [--before OTHER_GLYPHEX] [--show]
# --before also times an earlier glyphex build in the same turns and checks that both print
# the same reports byte for byte (see ocr_bench.py).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/setup.sh" --bench
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRIX_TESTS=OFF \
  -DVANTRIX_PAGES=OFF -DVANTRIX_BENCH=ON >/dev/null
cmake --build "$build" --target glyphex >/dev/null
exec python3 "$root/bench/ocr/ocr_bench.py" --glyphex "$build/resources/OCR/glyphex" \
  --work "$build/bench/ocr/pictures" "$@"
