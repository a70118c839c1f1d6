#!/usr/bin/env bash
# The set-up's digest check: a file that differs from its pinned digest, or one without a
# pinned digest, stops set-up with a message naming it; a matching file passes silently.
set -euo pipefail

scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
verify="$scripts/verify-digest.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect <status> <text in stderr or ""> <args...>
expect() {
  local want_status="$1" want_text="$2" status=0
  shift 2
  "$verify" "$@" >"$tmp/out" 2>"$tmp/err" || status=$?
  if [ "$status" != "$want_status" ]; then fail "$*: status $status, expected $want_status ($(cat "$tmp/err"))"; return; fi
  if [ -n "$want_text" ] && ! grep -qF -- "$want_text" "$tmp/err"; then fail "$*: stderr lacks '$want_text': $(cat "$tmp/err")"; fi
  if [ -z "$want_text" ] && [ -s "$tmp/err" ]; then fail "$*: unexpected stderr: $(cat "$tmp/err")"; fi
}

printf 'dictionary\n' >"$tmp/good.txt"
good_digest="$(sha256sum "$tmp/good.txt" | cut -d' ' -f1)"
{
  echo "# comment lines are skipped"
  echo "$good_digest  models/good.txt"
} >"$tmp/list"

expect 0 "" "$tmp/list" models/good.txt "$tmp/good.txt"

# One flipped byte is enough to be refused, with both digests in the message.
printf 'dictionarY\n' >"$tmp/corrupt.txt"
expect 1 "setup: checksum mismatch for models/good.txt ($tmp/corrupt.txt): expected SHA-256 $good_digest, got" \
  "$tmp/list" models/good.txt "$tmp/corrupt.txt"
expect 1 "setup: no pinned SHA-256 digest for models/other.txt" "$tmp/list" models/other.txt "$tmp/good.txt"
expect 1 "setup: models/good.txt is missing" "$tmp/list" models/good.txt "$tmp/absent.txt"
# A comment that happens to hold a name pins nothing.
echo "# $good_digest  models/commented.txt" >>"$tmp/list"
expect 1 "setup: no pinned SHA-256 digest for models/commented.txt" "$tmp/list" models/commented.txt "$tmp/good.txt"

# The repository's own list: a corrupted model file is refused.
head -c 4096 /dev/urandom >"$tmp/ch_PP-OCRv4_det_infer.onnx"
expect 1 "setup: checksum mismatch for models/ch_PP-OCRv4_det_infer.onnx" \
  "$scripts/setup.d/ocr.sha256" models/ch_PP-OCRv4_det_infer.onnx "$tmp/ch_PP-OCRv4_det_infer.onnx"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "verify-digest: all checks passed"
