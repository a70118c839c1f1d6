#!/usr/bin/env bash
# The self-installer mode of the real program, run as the update launch runs it: a copy of
# the full program in the private temporary folder, given a release built here (a tarball of
# a stub program) and a portable folder to replace. Also every argument check through the
# binary: its text in the error file and exit status 1. No display is needed.
#   run.sh <full program (vantrix-app)>
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../lib/private_home.sh"
app="$1"
temp="$XDG_RUNTIME_DIR/vantrix"
mkdir -p "$temp" && chmod 700 "$temp"
helper="$temp/vantrix-update-helper-1"
cp "$app" "$helper"
errfile="$temp/vantrix-update-error.log"

marker() { printf '{"schema_version":1,"kind":"%s","product":"Vantrix","platform":"linux","arch":"x64"}' "$1"; }

# The installed portable folder: the old stub, its marker, and a file the user keeps there.
folder="$work/apps/Vantrix"
mkdir -p "$folder/resources"
printf '#!/bin/sh\n# old\nexit 0\n' > "$folder/vantrix"; chmod 755 "$folder/vantrix"
marker portable > "$folder/distribution.json"
echo mine > "$folder/notes.txt"

# The release: a stub that answers "ready" when the helper starts it.
release() {  # release <stub text> <archive>
  rm -rf "$work/rel" && mkdir -p "$work/rel/Vantrix/resources"
  printf '%s' "$1" > "$work/rel/Vantrix/vantrix"; chmod 755 "$work/rel/Vantrix/vantrix"
  marker portable > "$work/rel/Vantrix/distribution.json"
  tar -czf "$2" -C "$work/rel" Vantrix
}
pkg="$work/Vantrix-7.6.0-linux-x64-portable.tar.gz"
release $'#!/bin/sh\n# new\n[ "$1" = --vantrix-post-update-ready ] && printf ready > "$2"\nexit 0\n' "$pkg"
sum="$(sha256sum "$pkg" | cut -d' ' -f1)"

expect_error() {  # expect_error <text> <args after the switch...>
  local want="$1"; shift
  rm -f "$errfile"
  "$helper" --vantrix-update-helper "$@" >/dev/null 2>&1
  local code=$?
  [ "$code" = 1 ] && [ "$(cat "$errfile" 2>/dev/null)" = "$want" ] || {
    echo "  args: $* -> status $code, error file: $(cat "$errfile" 2>/dev/null)"; return 1; }
}
check "no kind" expect_error "更新助手收到未知分发类型"
check "a Debian package is not ours to install" expect_error "更新助手收到未知分发类型" deb "$pkg" "$folder/vantrix" 0 7.6.0 "$sum"
check "no package" expect_error "更新助手缺少包路径" portable
check "no program" expect_error "更新助手缺少程序路径" portable "$pkg"
check "no process id" expect_error "更新助手缺少进程 ID" portable "$pkg" "$folder/vantrix"
check "a process id with a letter" expect_error "进程 ID 无效" portable "$pkg" "$folder/vantrix" 12a
check "a process id above 32 bits" expect_error "进程 ID 无效" portable "$pkg" "$folder/vantrix" 4294967296
check "no version" expect_error "更新助手缺少版本号" portable "$pkg" "$folder/vantrix" 0
check "no digest" expect_error "更新助手缺少包摘要" portable "$pkg" "$folder/vantrix" 0 7.6.0
check "a malformed digest" expect_error "包摘要无效" portable "$pkg" "$folder/vantrix" 0 7.6.0 xyz
check "a missing package" expect_error "更新包或当前程序不存在" portable "$work/none.tar.gz" "$folder/vantrix" 0 7.6.0 "$sum"
check "a package that is not the verified one" expect_error "更新包在安装前校验失败" portable "$pkg" "$folder/vantrix" 0 7.6.0 "$(printf '%064d' 0)"
check "the old folder is untouched by the refusals" grep -q '# old' "$folder/vantrix"

# The install: the old program (a process that ends soon) is waited for first.
sleep 1 & old=$!
"$helper" --vantrix-update-helper portable "$pkg" "$folder/vantrix" "$old" 7.6.0 "$sum" >/dev/null 2>&1
code=$?
check "the install succeeds" [ "$code" = 0 ]
check "the new program is in place" grep -q '# new' "$folder/vantrix"
check "the user's file is carried over" grep -q mine "$folder/notes.txt"
check "no backup is left" bash -c "! ls -a '$work/apps' | grep -q Vantrix-backup"
check "no staging folder is left" bash -c "! ls '$temp' | grep -q vantrix-stage-"
check "the marker holds the version" [ "$(cat "$XDG_DATA_HOME/com.vantrix.app/logs/.update-succeeded" 2>/dev/null)" = 7.6.0 ]
check "the helper logged its success" grep -q '安装流程结束，成功' "$temp/vantrix-update-helper.log"

# A release whose program never confirms: after the wait the old folder is back.
rm -f "$XDG_DATA_HOME/com.vantrix.app/logs/.update-succeeded"
printf '#!/bin/sh\n# v7.6.0\nexit 0\n' > "$folder/vantrix"
pkg2="$work/Vantrix-7.7.0-linux-x64-portable.tar.gz"
release $'#!/bin/sh\n# silent\n[ "$1" = --vantrix-post-update-ready ] && exec sleep 120\nexit 0\n' "$pkg2"
check "a release that never answers ready fails" expect_error "新版启动验证超时" portable "$pkg2" "$folder/vantrix" 0 7.7.0 "$(sha256sum "$pkg2" | cut -d' ' -f1)"
check "the previous folder is back" grep -q '# v7.6.0' "$folder/vantrix"
check "no marker after a rollback" [ ! -e "$XDG_DATA_HOME/com.vantrix.app/logs/.update-succeeded" ]

[ "$failures" = 0 ] && echo "all update checks passed" || { echo "$failures update checks failed"; cat "$temp/vantrix-update-helper.log"; }
exit $((failures > 0))
