#!/usr/bin/env bash
# Online picture translation in the real program against a local HTTPS stand-in for the
# services (its own certificate authority, made here), under openbox with a private home.
#   run.sh <vantrix binary> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
binary="$1"; out="$2"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
mkdir -p "$out"

certs="$work/certs"
source "$here/../lib/test_tls.sh"
make_test_tls "$certs" || { cat "$certs/openssl.log"; echo "openssl could not make the test certificates"; exit 1; }
python3 "$root/src/online_translate/tests/fake_services.py" "$certs/srv.pem" "$certs/srv.key" "$certs/port" "$out/journal" &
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

start_openbox "$out/openbox.log"
node "$here/translate.e2e.mjs" "$binary" "$out"
