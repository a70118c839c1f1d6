#!/usr/bin/env bash
# Sets up, builds the sanitizer build and runs every test (native, pages, end to end).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" test
cd "$root/build/test"
exec ctest --output-on-failure -j "$(nproc)" "$@"
