#!/usr/bin/env bash
# Builds a Release glyphex in build/bench and compares it with Tesseract.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/setup.sh" --bench
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRIX_TESTS=OFF \
  -DVANTRIX_PAGES=OFF -DVANTRIX_BENCH=ON >/dev/null
cmake --build "$build" --target bench_glyphex
