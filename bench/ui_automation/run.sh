#!/usr/bin/env bash
# Element query latency and main-loop stall, in a private Xvfb and D-Bus session:
#   bench/ui_automation/run.sh <build-dir>
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec "$here/../../scripts/with-xvfb.sh" --size 1024x768 "$build/bench/bench_element_query" "$build/tests/vantrix_a11y_window"
