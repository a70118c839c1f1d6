#!/usr/bin/env bash
# Builds a release ai_bench (when the build folder has none) and runs it. Not part of CI.
#   bench/ai/run.sh [build-dir] [u2netp.onnx] [rounds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/bench}"
if [[ ! -x "$build/bench/ai_bench" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRIX_TESTS=OFF -DVANTRIX_BENCH=ON >/dev/null
  cmake --build "$build" --target ai_bench -j "${JOBS:-3}"
fi
"$build/bench/ai_bench" "$root/.cache/ocr/lib/libonnxruntime.so.1" "${2:-}" "${3:-5}"
