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
# The usual lines of a start up to the check come first.
[ "$(echo "$second_lines" | grep -xE 'admin CLI 前|admin CLI 完成|单实例检查前' | tr '\n' '|')" = "admin CLI 前|admin CLI 完成|单实例检查前|" ] ||
  fail "the second start's bootstrap lines up to the single-instance check are not all there"

kill -0 "$first_pid" || fail "the first instance is gone"
# The request is logged when its capture starts, which waits for the overlay's page: on a loaded
# machine that can take longer than the hand-over itself.
wait_for "$logs/vantrix_*.log" "source=relaunch"
[ "$(grep -c "source=relaunch" "$logs"/vantrix_*.log | awk -F: '{s+=$2} END {print s}')" -eq 1 ] ||
  fail "expected exactly one relaunch request"

# Second starts still arriving while the instance exits: it ends cleanly, its listener stopped
# before the data it serves them with is gone.
burst=()
for i in $(seq 40); do
  timeout 10 "$vantrix" --while-exiting >/dev/null 2>&1 &
  burst+=($!)
  started+=($!)
  [ "$i" = 10 ] && kill -TERM "$first_pid"
  sleep 0.01
done
set +e
wait "$first_pid"
status=$?
set -e
[ "$status" -eq 0 ] || fail "the instance exiting under second starts ended with status $status"
! grep -qa "AddressSanitizer\|runtime error" "$home/first.out" || { cat "$home/first.out" >&2; fail "the exit under second starts went wrong"; }
# A start after the exit began may have become the next instance.
for pid in "${burst[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
echo "single instance: passed"
