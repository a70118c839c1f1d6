#!/usr/bin/env bash
# Runs the settings-window end-to-end script against the built program under a window
# manager (openbox) and the fake panel, with a private home and XDG folders.
#   run.sh <build dir> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"; out="$2"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
source "$here/../lib/page_run.sh"
mkdir -p "$out"
# The desktop's opener of folders and the default application of links, replaced by one that
# notes what it was given (links reach it through the user's MIME defaults, which come first).
mkdir -p "$work/bin" "$XDG_DATA_HOME/applications"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s/opened"\n' "$out" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
printf '[Desktop Entry]\nType=Application\nName=Opener\nExec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n' \
  "$work/bin/xdg-open" > "$XDG_DATA_HOME/applications/vantrix-test-opener.desktop"
printf '[Default Applications]\nx-scheme-handler/http=vantrix-test-opener.desktop\nx-scheme-handler/https=vantrix-test-opener.desktop\nx-scheme-handler/mailto=vantrix-test-opener.desktop\n' \
  > "$XDG_CONFIG_HOME/mimeapps.list"
rm -f "$out/opened"
export PATH="$work/bin:$PATH"
start_openbox "$out/openbox.log"
"$build/tests/vantrix_fake_desktop" >"$out/desktop.out" 2>&1 &
for _ in $(seq 600); do grep -q '^ready' "$out/desktop.out" 2>/dev/null && break; sleep 0.1; done

# The program's own output (its pages' console lines among it) goes to program.log.
run_pages "$out/program.log" node "$here/settings.e2e.mjs" "$build/vantrix" "$out" "$out/desktop.out"
