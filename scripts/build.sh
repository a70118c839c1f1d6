#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh release|test
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRIX_TESTS=OFF) ;;
  # The benchmarks are built (never run) with the tests, so that they keep compiling.
  test) flags=(-DCMAKE_BUILD_TYPE=Debug -DVANTRIX_TESTS=ON -DVANTRIX_SANITIZE=ON -DVANTRIX_BENCH=ON) ;;
  *) echo "usage: $0 release|test" >&2; exit 2 ;;
esac
build="$root/build/$kind"
cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
