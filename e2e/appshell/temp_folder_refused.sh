# The private temporary folder holds the single-instance guard. When it is refused (here a
# symbolic link planted at its name), no start can tell whether another one runs, so each
# one stops with a clear error instead of becoming a running instance of its own.
source "$(dirname "$0")/lib.sh"
new_home
mkdir "$home/elsewhere"
ln -s "$home/elsewhere" "$home/vantrix"

for start in first second; do
  set +e
  timeout 30 "$vantrix" >"$home/$start.out" 2>"$home/$start.err"
  status=$?
  set -e
  [ "$status" -ne 124 ] || fail "$start start: still running after 30 s"
  [ "$status" -eq 1 ] || fail "$start start: status $status"
  grep -q "does not start" "$home/$start.err" || fail "$start start: no error on standard error: $(cat "$home/$start.err")"
done
[ "$(grep -c "单实例通道不可用" "$logs"/vantrix_*.log | awk -F: '{s+=$2} END {print s}')" -eq 2 ] ||
  fail "expected the refusal in the log of each start"
echo "temporary folder refused: passed"
