# Two starts: the second hands itself to the first within the time limit and exits 0; the
# first answers with a capture request of source "relaunch".
source "$(dirname "$0")/lib.sh"
new_home
start_first

set +e
started_at=$(date +%s%N)
timeout 5 "$vantrix" --from-second-start >"$home/second.out" 2>&1
status=$?
set -e
echo "second start took $(( ($(date +%s%N) - started_at) / 1000000 )) ms"

[ "$status" -eq 0 ] || fail "second start: status $status (124 means it took 5 s or more)"
# The second start's lines: from its "run() 开始" on (the first instance may add lines of its own).
second_lines="$(awk '/\[boot\] run\(\) 开始$/ {n++} n == 2' "$boot" | sed 's/^[0-9:.]* \[boot\] //')"
[ "$(echo "$second_lines" | grep -v '^setup()' | tail -n 1)" = "检测到既有实例，退出" ] ||
  fail "the second start did not end with the forward line"
! echo "$second_lines" | grep -q "进入事件循环" || fail "the second start went on to the event loop"
kill -0 "$first_pid" || fail "the first instance is gone"
# The request is logged when its capture starts, which waits for the overlay's page: on a loaded
# machine that can take longer than the hand-over itself.
wait_for "$logs/vantrix_*.log" "source=relaunch"
[ "$(grep -c "source=relaunch" "$logs"/vantrix_*.log | awk -F: '{s+=$2} END {print s}')" -eq 1 ] ||
  fail "expected exactly one relaunch request"
echo "single instance: passed"
