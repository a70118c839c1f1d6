# Sourced by the end-to-end shell scripts: a private home with its XDG folders (the program's
# config folder made), removed on exit with every background job, and `check`, which counts
# failed checks in `failures`. `$work` is the run's scratch folder.
work="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-e2e-XXXXXX")"
# A run that keeps the program's output in files of the private home names them here (space
# separated), so that a failed run shows them before the folder goes (debug lines left out,
# but for element snapping's).
program_log=""
leave_private_home() {
  local status=$? log pid lingering=""
  kill $(jobs -p) 2>/dev/null || true
  # A job that outlives SIGTERM by 30 s would hold the run until its time limit: it is named,
  # with its threads' stacks when gdb is at hand, killed, and the run fails.
  for _ in $(seq 300); do [ -z "$(jobs -pr)" ] && break; sleep 0.1; done
  for pid in $(jobs -pr); do
    lingering=1
    echo "--- still running 30 s after SIGTERM: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    if command -v gdb >/dev/null; then
      timeout 60 gdb -p "$pid" -batch -ex "thread apply all bt 15" 2>/dev/null | grep -E '^(#|Thread)' | head -n 400
    fi
    kill -KILL "$pid" 2>/dev/null
  done
  if [ -n "$lingering" ]; then failures=$((${failures:-0} + 1)); status=1; fi
  if [ "${failures:-0}" -gt 0 ]; then
    for log in $program_log; do
      [ -f "$log" ] || continue
      echo "--- the program's output, last lines of ${log##*/}"
      awk '!/ DEBUG / || /\[UIA\]/' "$log" | tail -n 150
    done
  fi
  wait 2>/dev/null || true
  # A program still closing may write its caches a moment longer: the removal is best effort.
  rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
trap leave_private_home EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/com.vantrix.app" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" &&
  chmod 700 "$XDG_RUNTIME_DIR"
export NO_COLOR=1
# WebKit and GTK keep caches for the life of the process that the leak checker would report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failures=0
check() {  # check <what> <command...>
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
