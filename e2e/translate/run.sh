#!/usr/bin/env bash
# Online picture translation in the real program against a local HTTPS stand-in for the
# services (its own certificate authority, made here), under openbox with a private home.
#   run.sh <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
binary="$1"; out="$2"
home="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-translate-XXXXXX")"
wm_pid=""; server_pid=""
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  # The program may still be writing its caches while it exits.
  rm -rf "$home" 2>/dev/null || true
}
trap cleanup EXIT
mkdir -p "$home/config/com.vantrix.app" "$home/data" "$home/cache" "$home/run" "$home/certs" "$out"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
export NO_COLOR=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

certs="$home/certs"
source "$here/../lib/test_tls.sh"
make_test_tls "$certs" || { cat "$certs/openssl.log"; echo "openssl could not make the test certificates"; exit 1; }
python3 "$root/src/online_translate/tests/fake_services.py" "$certs/srv.pem" "$certs/srv.key" "$certs/port" "$out/journal" &
server_pid=$!
for _ in $(seq 300); do [ -s "$certs/port" ] && break; sleep 0.05; done
[ -s "$certs/port" ] || { echo "the local services did not start"; exit 1; }
base="https://127.0.0.1:$(cat "$certs/port")"
export VANTRIX_TEST_BAIDU_TRANSLATE_BASE="$base" VANTRIX_TEST_YOUDAO_TRANSLATE_BASE="$base"
export VANTRIX_TEST_TRANSLATE_CA="$certs/ca.pem"
: >"$out/journal"

# Youdao with keys the stand-in answers with one text region; an older file's clear secret.
cat >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json" <<JSON
{"capture_done_mode":"annotate","esc_confirm_disabled":true,"log_level":"verbose","translate_provider":"youdao",
 "youdao_app_key":"boxes","youdao_app_secret":"S3cret-Key-0123456789"}
JSON

openbox --sm-disable >"$out/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xsetroot -solid '#808080'
node "$here/translate.e2e.mjs" "$binary" "$out"
