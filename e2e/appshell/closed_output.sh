# Output into a pipe whose reader has already gone (a terminal closed, `vantrix | head`
# ended): the program loses those lines and runs on; it must not end at its first line.
source "$(dirname "$0")/lib.sh"
new_home

exec {sink}> >(true)
wait $!  # the reader is gone: every write into the pipe now finds no one
"$vantrix" >&"$sink" 2>&"$sink" &
pid=$!
started+=("$pid")
exec {sink}>&-

for ((i = 0; i < 600; i++)); do
  grep -qF "进入事件循环" "$boot" 2>/dev/null && break
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && status=0 || status=$?
    fail "the program ended with status $status before its event loop"
  fi
  sleep 0.1
done
grep -qF "进入事件循环" "$boot" || fail "no event loop within 60 s"
[ -n "$(launch_logs)" ] || fail "no log file"
kill -0 "$pid" || fail "the program ended after its event loop began"
echo "closed output: passed"
