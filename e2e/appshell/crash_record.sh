# A fatal signal to a running program leaves a crash record with the mapped exception code
# and a note in the bootstrap log.
source "$(dirname "$0")/lib.sh"
new_home
start_first
# Aimed at the main thread (tgkill, x86-64 system call 234): a signal sent to the process may be
# taken by any of its threads, and the record names the thread that took it.
perl -e 'syscall(234, $ARGV[0] + 0, $ARGV[0] + 0, 11) == 0 or die "tgkill: $!\n"' "$first_pid"
set +e
wait "$first_pid"
set -e
started=()

records=("$logs"/crash_vantrix___*_C0000005.txt)
[ -f "${records[0]}" ] || fail "no crash record in $logs: $(ls "$logs")"
[ "${#records[@]}" -eq 1 ] || fail "more than one crash record"
[[ "$(basename "${records[0]}")" =~ ^crash_vantrix___[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}_C0000005\.txt$ ]] ||
  fail "record name $(basename "${records[0]}")"
[ "$(sed -n 1p "${records[0]}")" = "Vantrix 原生崩溃记录" ] || fail "record header"
sed -n 3p "${records[0]}" | grep -q "^异常码: 0xC0000005 (" || fail "record code line: $(sed -n 3p "${records[0]}")"
[ "$(sed -n 4p "${records[0]}")" = "线程: $first_pid" ] || fail "record thread line: $(sed -n 4p "${records[0]}")"
grep -q "\[boot\] 原生崩溃 exception_code=0xC0000005$" "$boot" || fail "no crash note in the bootstrap log"
grep -q "ERROR \[崩溃\] 原生崩溃 exception_code=0xC0000005$" "$logs"/vantrix_*.log || fail "no crash line in the log"
echo "crash record: passed"
