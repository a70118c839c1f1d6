/*
 * Builds text and calendar times using only a caller's buffer and integer arithmetic. The number
 * and date helpers all end in the same append, so the cut-off and the terminating zero are handled
 * in one place. The clock adds a process-wide UTC offset to system time and converts the sum by
 * arithmetic. That offset stays 0, meaning UTC, until it has been refreshed once.
 */
#include "logging/safe_text.h"

#include <time.h>

#include <atomic>

namespace logging {
namespace {

std::atomic<long> g_utc_offset_seconds{0};

}  // namespace

SafeText& SafeText::add(std::string_view s) {
  for (char c : s) {
    // One byte is kept back for the terminator, so a buffer of 6 holds at most 5 characters.
    if (len_ + 1 >= cap_) break;
    buf_[len_++] = c;
  }
  if (cap_ > 0) buf_[len_] = '\0';
  return *this;
}

SafeText& SafeText::add_dec(uint64_t value, int width) {
  char digits[24];
  int n = 0;
  // The body runs once even for 0, which therefore prints as "0". Digits come out lowest first and
  // are reversed below.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 24);
  while (n < width && n < 24) digits[n++] = '0';
  char out[24];
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return add(std::string_view(out, static_cast<size_t>(n)));
}

SafeText& SafeText::add_hex8(uint32_t value) {
  char out[8];
  for (int i = 7; i >= 0; --i) {
    out[i] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  }
  return add(std::string_view(out, 8));
}

void refresh_local_offset() {
  time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local)) g_utc_offset_seconds.store(local.tm_gmtoff);
}

LocalTime civil_from_epoch(int64_t seconds, int millis) {
  // Days to civil date, after Howard Hinnant's algorithm for the proleptic Gregorian calendar.
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
  // Division truncates toward zero, so times before 1970 need a floor: -1 becomes day -1 with
  // 86399 seconds, 23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  // Counts days from 1 March of year 0, which puts a leap day last in its year. Day 0 gives era 4,
  // yoe 369, doy 306 and mp 10, hence 1 January 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  LocalTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>(rem % 3600 / 60);
  t.second = static_cast<int>(rem % 60);
  t.millis = millis;
  return t;
}

LocalTime local_now_signal_safe() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return civil_from_epoch(static_cast<int64_t>(ts.tv_sec) + g_utc_offset_seconds.load(),
                          static_cast<int>(ts.tv_nsec / 1000000));
}

void add_date(SafeText& out, const LocalTime& t, char date_sep, char mid_sep, char time_sep) {
  // Each separator becomes a zero-terminated string for add, so a separator of 0 would add
  // nothing.
  const char d[2] = {date_sep, 0}, m[2] = {mid_sep, 0}, c[2] = {time_sep, 0};
  out.add_dec(static_cast<uint64_t>(t.year), 4).add(d).add_dec(static_cast<uint64_t>(t.month), 2).add(d);
  out.add_dec(static_cast<uint64_t>(t.day), 2).add(m).add_dec(static_cast<uint64_t>(t.hour), 2).add(c);
  out.add_dec(static_cast<uint64_t>(t.minute), 2).add(c).add_dec(static_cast<uint64_t>(t.second), 2);
}

void add_clock_millis(SafeText& out, const LocalTime& t) {
  out.add_dec(static_cast<uint64_t>(t.hour), 2).add(":").add_dec(static_cast<uint64_t>(t.minute), 2).add(":");
  out.add_dec(static_cast<uint64_t>(t.second), 2).add(".").add_dec(static_cast<uint64_t>(t.millis), 3);
}

}  // namespace logging
