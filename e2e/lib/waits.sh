# Sourced by the end-to-end shell scripts: waits bounded by time, however long each try takes,
# so that a loaded machine slows them down without failing them. `wait_for` reads the log
# named by `out`.
wait_for() {  # wait_for <pattern> [count]: at most 60 s until the log has the pattern count times
  local want="${2:-1}" end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do [ "$(grep -c -- "$1" "$out" 2>/dev/null)" -ge "$want" ] && return 0; sleep 0.1; done
  return 1
}
until_true() {  # until_true <command...>: at most 30 s
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do "$@" && return 0; sleep 0.1; done
  return 1
}
