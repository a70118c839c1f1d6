#!/usr/bin/env bash
# Sets up, builds the sanitizer build and runs every test (native, pages, end to end).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" test
cd "$root/build/test"
# An end-to-end run is a whole desktop (X server, window manager, the program and its web
# processes): at most one for every two cores runs at once (two on a small machine), so that
# a loaded machine slows them down without starving them past their waits.
cores="$(nproc)"
screens=$((cores / 2 > 2 ? cores / 2 : 2))
printf '{"version":{"major":1,"minor":0},"local":[{"gui":[{"id":"screens","slots":%d}]}]}\n' "$screens" >resources.json
exec ctest --output-on-failure -j "$cores" --resource-spec-file resources.json "$@"
