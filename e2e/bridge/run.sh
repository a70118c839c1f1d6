#!/usr/bin/env bash
# Runs one end-to-end script of the shell and command bridge against the built program,
# with a private home and XDG folders so that nothing touches the real user's files.
#   run.sh <script.mjs> <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
script="$1"; binary="$2"; out="$3"
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-e2e-XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run" "$out"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
export NO_COLOR=1
# WebKit and GTK keep caches for the life of the process that the leak checker would report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec node "$here/$script" "$binary" "$out"
