#!/usr/bin/env bash
# The install started from the running program: a portable folder holding the test build is
# offered a newer release by a local HTTPS release server (a tarball of a stub program that
# answers "ready", its digest list signed with a key made here); the program checks,
# downloads and applies it, exits, and its helper copy replaces the folder. Then a start of
# the build shows the after-update notification through a fake notification server.
#   apply.sh <build dir>
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
source "$here/../lib/private_home.sh"
source "$here/../lib/openbox.sh"
# The local server only; the machine's proxies stay out.
export no_proxy="127.0.0.1" NO_PROXY="127.0.0.1"
start_openbox "$work/openbox.log"

source "$here/../lib/test_tls.sh"
make_test_tls "$work/tls" || { cat "$work/tls/openssl.log"; exit 1; }
openssl genpkey -algorithm ed25519 -out "$work/tls/sign.key" 2>/dev/null || { echo "no Ed25519 key"; exit 1; }
public_key="$(openssl pkey -in "$work/tls/sign.key" -pubout -outform DER | tail -c 32 | base64 -w0)"

marker() { printf '{"schema_version":1,"kind":"%s","product":"Vantrix","platform":"linux","arch":"x64"}' "$1"; }

# The installed portable folder: the build's program, its marker, a file the user keeps.
folder="$work/apps/Vantrix"
mkdir -p "$folder"
cp --reflink=auto "$build/vantrix" "$build/vantrix-app" "$folder/"
cp -r "$build/resources" "$folder/resources"
[ -d "$build/web-extensions" ] && cp -r "$build/web-extensions" "$folder/web-extensions"
marker portable > "$folder/distribution.json"
echo mine > "$folder/notes.txt"

# The release 7.6.0: a stub that answers "ready" when the helper starts it.
version=7.6.0
tag="v$version"
name="Vantrix-$version-linux-x64-portable.tar.gz"
serve="$work/srv/root"
assets="$serve/o/r/releases/download/$tag"
mkdir -p "$assets" "$serve/repos/o/r" "$work/rel/Vantrix/resources"
printf '#!/bin/sh\n# new\n[ "$1" = --vantrix-post-update-ready ] && printf ready > "$2"\nexit 0\n' > "$work/rel/Vantrix/vantrix"
chmod 755 "$work/rel/Vantrix/vantrix"
marker portable > "$work/rel/Vantrix/distribution.json"
tar -czf "$assets/$name" -C "$work/rel" Vantrix
# A release is whole only with the packages of all three kinds; the other two are not used.
deb="Vantrix-$version-linux-x64.deb" tarball="Vantrix-$version-linux-x64.tar.gz"
echo deb > "$assets/$deb"; echo tarball > "$assets/$tarball"
(cd "$assets" && sha256sum "$deb" "$tarball" "$name" | sed 's/  / */') > "$assets/checksums.txt"
openssl pkeyutl -sign -inkey "$work/tls/sign.key" -rawin -in "$assets/checksums.txt" -out "$assets/checksums.txt.sig" ||
  { echo "signing failed"; exit 1; }

python3 "$root/src/updater/tests/release_server.py" "$work/tls/srv.pem" "$work/tls/srv.key" "$work/srv/port" \
  "$serve" "$work/srv/journal" &
end=$((SECONDS + 60))
while [ ! -s "$work/srv/port" ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
[ -s "$work/srv/port" ] || { echo "the release server did not start"; exit 1; }
host="127.0.0.1:$(cat "$work/srv/port")"
url() { printf 'https://%s/o/r/releases/download/%s/%s' "$host" "$tag" "$1"; }
asset() { printf '{"name":"%s","browser_download_url":"%s","size":%s,"id":1}' "$1" "$(url "$1")" "$(stat -c %s "$assets/$1")"; }
printf '[{"tag_name":"%s","name":"","body":"notes","prerelease":false,"draft":false,"published_at":"2026-01-02T03:04:05Z","assets":[%s,%s,%s,%s],"html_url":"https://example.invalid/%s"}]' \
  "$tag" "$(asset "$deb")" "$(asset "$tarball")" "$(asset "$name")" "$(asset checksums.txt)" "$tag" > "$serve/repos/o/r/releases"

export VANTRIX_TEST_RELEASE_HOST="$host" VANTRIX_TEST_UPDATE_CA="$work/tls/ca.pem"
export VANTRIX_TEST_UPDATE_PUBLIC_KEY="$public_key"
node "$here/apply.e2e.mjs" "$folder" "$build/vantrix" "$build/tests/vantrix_fake_desktop" "$version"
status=$?
[ "$status" = 0 ] || { echo "--- helper log"; cat "$XDG_RUNTIME_DIR/vantrix/vantrix-update-helper.log" 2>/dev/null; }
exit "$status"
