# Helpers for the application-shell runs. Every run gets its own HOME and XDG folders.
set -euo pipefail

vantrix="${1:?usage: $0 path/to/vantrix}"
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${boot:-}" ] && [ -f "$boot" ]; then echo "--- bootstrap.log" >&2; cat "$boot" >&2; fi
  if [ -n "${logs:-}" ]; then cat "$logs"/vantrix_*.log >&2 2>/dev/null || true; fi
  exit 1
}

# new_home: a private home; exports HOME and the XDG folders; prints nothing.
new_home() {
  home="$(mktemp -d)"
  chmod 700 "$home"
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home" NO_COLOR=1
  unset SPDLOG_LEVEL VANTRIX_FORCE_NO_AVX2
  boot="$home/vantrix/bootstrap.log"
  logs="$home/data/com.vantrix.app/logs"
  cleanup_dirs+=("$home")
}
cleanup_dirs=()
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "${cleanup_dirs[@]}"
}
trap cleanup EXIT

# wait_for FILE-GLOB PATTERN [SECONDS]: until a file matching the glob holds the pattern.
wait_for() {
  local glob="$1" pattern="$2" limit="${3:-60}" i
  for ((i = 0; i < limit * 10; i++)); do
    # shellcheck disable=SC2086
    if grep -qF -- "$pattern" $glob 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  fail "\"$pattern\" did not appear in $glob within ${limit}s"
}

# start_first: the running instance, in the background; waits until it runs its event loop.
start_first() {
  "$vantrix" >"$home/first.out" 2>&1 &
  first_pid=$!
  started+=("$first_pid")
  wait_for "$boot" "进入事件循环"
}

# launch_logs: this home's per-launch log files.
launch_logs() { ls "$logs"/vantrix_*.log 2>/dev/null || true; }
