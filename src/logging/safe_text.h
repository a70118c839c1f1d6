#pragma once
// Text building and the local clock for code that runs inside a crash handler: no
// allocation, no locks, nothing but arithmetic and plain system calls.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace logging {

// Appends into a fixed buffer, always zero-terminated; what does not fit is cut off.
class SafeText {
 public:
  SafeText(char* buf, size_t cap) : buf_(buf), cap_(cap) { if (cap_ > 0) buf_[0] = '\0'; }
  SafeText& add(std::string_view s);
  // Decimal, padded with zeros to at least `width` digits.
  SafeText& add_dec(uint64_t value, int width = 0);
  // Eight upper-case hexadecimal digits.
  SafeText& add_hex8(uint32_t value);
  const char* c_str() const { return buf_; }
  size_t size() const { return len_; }
  std::string_view view() const { return {buf_, len_}; }

 private:
  char* buf_;
  size_t cap_;
  size_t len_ = 0;
};

struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millis = 0;
};

// Remembers this moment's offset of local time from UTC. The crash-safe clock below uses
// the last remembered offset, because asking the time-zone database is not crash-safe.
void refresh_local_offset();

// Local wall-clock time, safe inside a crash handler.
LocalTime local_now_signal_safe();

// The calendar time of seconds since 1970 (no time zone applied).
LocalTime civil_from_epoch(int64_t seconds, int millis);

// "%Y-%m-%d %H:%M:%S.%e" ("2026-01-31 08:05:09.042") and the parts of it.
void add_date(SafeText& out, const LocalTime& t, char date_sep, char mid_sep, char time_sep);
void add_clock_millis(SafeText& out, const LocalTime& t);

}  // namespace logging
