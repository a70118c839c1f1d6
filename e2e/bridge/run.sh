#!/usr/bin/env bash
# Runs one end-to-end script of the shell and command bridge against the built program,
# with a private home and XDG folders so that nothing touches the real user's files.
#   run.sh <script.mjs> <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
script="$1"; binary="$2"; out="$3"
source "$here/../lib/private_home.sh"
mkdir -p "$out"
node "$here/$script" "$binary" "$out"
