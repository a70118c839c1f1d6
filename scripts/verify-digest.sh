#!/usr/bin/env bash
# verify-digest.sh <list> <name> <file>
# Checks <file> against the SHA-256 digest pinned for <name> in <list> ("digest  name" lines,
# "#" comments). Says which file differs and stops with status 1 when it does not match, or
# when <name> has no pinned digest: a download is used only once it is the one we reviewed.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 <list> <name> <file>" >&2
  exit 2
fi
list="$1" name="$2" file="$3"

expected="$(awk -v n="$name" '$1 !~ /^#/ && NF == 2 && $2 == n { print $1; exit }' "$list")"
if [ -z "$expected" ]; then
  echo "setup: no pinned SHA-256 digest for $name in $list" >&2
  exit 1
fi
if [ ! -f "$file" ]; then
  echo "setup: $name is missing ($file)" >&2
  exit 1
fi
actual="$(sha256sum "$file" | cut -d' ' -f1)"
if [ "$actual" != "$expected" ]; then
  echo "setup: checksum mismatch for $name ($file): expected SHA-256 $expected, got $actual" >&2
  exit 1
fi
