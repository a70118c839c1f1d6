# A running instance that takes no forward (here: stopped): a second start says so with a
# failure status, and the capture it asked for does not happen later behind its back once
# the instance runs again.
source "$(dirname "$0")/lib.sh"
new_home
start_first

kill -STOP "$first_pid"
set +e
timeout 20 "$vantrix" --while-stopped >"$home/second.out" 2>&1
status=$?
set -e
kill -CONT "$first_pid"
[ "$status" -ne 124 ] || fail "the second start did not end within 20 s"
[ "$status" -ne 0 ] || fail "the second start claimed success although nothing was handed over"

set +e
timeout 20 "$vantrix" --after-resume >"$home/third.out" 2>&1
status=$?
set -e
[ "$status" -eq 0 ] || fail "third start: status $status"
wait_for "$logs/vantrix_*.log" "source=relaunch" 10
[ "$(grep -c "source=relaunch" "$logs"/vantrix_*.log | awk -F: '{s+=$2} END {print s}')" -eq 1 ] ||
  fail "expected exactly one relaunch request (the third start's)"
grep -q "既有实例正忙" "$logs"/vantrix_*.log || fail "no log line says the instance was busy"
kill -0 "$first_pid" || fail "the first instance is gone"
echo "busy instance: passed"
