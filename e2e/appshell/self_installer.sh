# Self-installer mode: every missing or wrong parameter ends with status 1 and its exact text
# in the error file; nothing of the normal start runs.
source "$(dirname "$0")/lib.sh"
new_home

check() {
  local want="$1"
  shift
  set +e
  "$vantrix" --vantrix-update-helper "$@" >/dev/null 2>&1
  local status=$?
  set -e
  [ "$status" -eq 1 ] || fail "args [$*]: status $status, want 1"
  local got
  got="$(cat "$home/vantrix/vantrix-update-error.log")"
  [ "$got" = "$want" ] || fail "args [$*]: error file \"$got\", want \"$want\""
  [ "$(tail -c 1 "$home/vantrix/vantrix-update-error.log" | od -An -c | tr -d ' ')" != '\n' ] || fail "line feed in error file"
}

zeros="$(printf '%064d' 0)"
check "更新助手收到未知分发类型"
check "更新助手收到未知分发类型" zip
check "更新助手收到未知分发类型" nsis pkg exe 1 7.6.0 "$zeros"
check "更新助手收到未知分发类型" deb pkg exe 1 7.6.0 "$zeros"
check "更新助手缺少包路径" portable
check "更新助手缺少程序路径" tarball pkg
check "更新助手缺少进程 ID" portable pkg exe
check "进程 ID 无效" portable pkg exe ""
check "进程 ID 无效" portable pkg exe +
check "进程 ID 无效" portable pkg exe -1
check "进程 ID 无效" portable pkg exe 12x
check "进程 ID 无效" portable pkg exe 4294967296
check "更新助手缺少版本号" portable pkg exe +42
check "更新助手缺少包摘要" tarball pkg exe 42 7.6.0
check "包摘要无效" portable pkg exe 42 7.6.0 xyz
check "更新包或当前程序不存在" portable /no/such/package /no/such/program 42 7.6.0 "$zeros"

[ ! -e "$boot" ] || fail "self-installer mode wrote the bootstrap log"
[ ! -d "$logs" ] || fail "self-installer mode started logging"
grep -q "========= helper 启动 args=" "$home/vantrix/vantrix-update-helper.log" || fail "no helper log"
echo "self-installer: all cases passed"
