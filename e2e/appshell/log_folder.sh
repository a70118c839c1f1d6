# The log folder at start: the program's own files older than 15 days go, everything else
# stays; the new file is named after the start time; the banner is written at "standard"
# and left out at "minimal".
source "$(dirname "$0")/lib.sh"

# standard (the default)
new_home
mkdir -p "$logs" "$logs/vantrix_subfolder"
for f in vantrix_2025-01-01_00-00-00.log vantrix_2025-01-01_00-00-00.part2.log corvexa_old.log \
         crash_vantrix___2025-01-01_00-00-00_C0000005.txt notes.txt .update-succeeded; do
  echo old >"$logs/$f"
  touch -d "16 days ago" "$logs/$f"
done
echo recent >"$logs/vantrix_2025-02-01_00-00-00.log"
touch -d "14 days ago" "$logs/vantrix_2025-02-01_00-00-00.log"
touch -d "16 days ago" "$logs/vantrix_subfolder"

start_first
wait_for "$logs/vantrix_20*.log" "============================================="
for gone in vantrix_2025-01-01_00-00-00.log vantrix_2025-01-01_00-00-00.part2.log corvexa_old.log \
            crash_vantrix___2025-01-01_00-00-00_C0000005.txt; do
  [ ! -e "$logs/$gone" ] || fail "$gone was not deleted"
done
for kept in notes.txt .update-succeeded vantrix_2025-02-01_00-00-00.log vantrix_subfolder; do
  [ -e "$logs/$kept" ] || fail "$kept was deleted"
done
new_file=""
for f in $(launch_logs); do
  name="$(basename "$f")"
  [ "$name" = vantrix_2025-02-01_00-00-00.log ] && continue
  new_file="$f"
done
[[ "$(basename "$new_file")" =~ ^vantrix_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.log$ ]] ||
  fail "new log file name: $new_file"
grep -q "^[0-9-]* [0-9:.]*  INFO ================ Vantrix 启动 ================$" "$new_file" || fail "banner missing"
grep -q " INFO 日志目录: $logs (保留最近 15 天)$" "$new_file" || fail "banner log folder line"

# minimal: warnings only, so no banner; the forced processor warning still gets through
new_home
mkdir -p "$XDG_CONFIG_HOME/com.vantrix.app"
echo '{"log_level": "minimal"}' >"$XDG_CONFIG_HOME/com.vantrix.app/settings.json"
export VANTRIX_FORCE_NO_AVX2=1
start_first
wait_for "$logs/vantrix_*.log" "WARN [CPU] CPU_NO_AVX2:"
! grep -q "Vantrix 启动" "$logs"/vantrix_*.log || fail "banner written at minimal"
! grep -q " INFO " "$logs"/vantrix_*.log || fail "information lines written at minimal"
grep -q "CPU 无 AVX2（本地 AI 不可用）" "$boot" || fail "no processor line in the bootstrap log"
echo "log folder: passed"
