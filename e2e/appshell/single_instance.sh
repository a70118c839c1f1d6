# Two starts: the second hands itself to the first within the time limit and exits 0; the
# first answers with a capture request of source "relaunch".
source "$(dirname "$0")/lib.sh"
new_home
start_first

set +e
timeout 5 "$vantrix" --from-second-start >"$home/second.out" 2>&1
status=$?
set -e
[ "$status" -eq 0 ] || fail "second start: status $status (124 means it took 5 s or more)"
[ "$(tail -n 1 "$boot" | sed 's/^[0-9:.]* \[boot\] //')" = "检测到既有实例，退出" ] ||
  fail "last bootstrap line: $(tail -n 1 "$boot")"
kill -0 "$first_pid" || fail "the first instance is gone"
wait_for "$logs/vantrix_*.log" "source=relaunch" 10
[ "$(grep -c "source=relaunch" "$logs"/vantrix_*.log | awk -F: '{s+=$2} END {print s}')" -eq 1 ] ||
  fail "expected exactly one relaunch request"
echo "single instance: passed"
