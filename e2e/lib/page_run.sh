# Sourced by the end-to-end shell scripts. `run_pages <log> <command...>` runs an end-to-end
# script whose output carries the program's own (its pages' console lines among it) into
# <log>, prints it, and fails when the script fails or when a page logged a console error.
# The output goes to the file, not through a pipe: a program or web process that outlives
# the script under load would hold a pipe, and the run with it, open until its time-out.
run_pages() {
  local log="$1" status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  cat "$log"
  if grep -E 'CONSOLE (JS )?ERROR' "$log"; then
    echo "FAILED: a page logged a console error"
    status=1
  fi
  return "$status"
}
