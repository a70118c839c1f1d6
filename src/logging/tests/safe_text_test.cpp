/*
 * Checks the allocation-free text builder and clock against fixed strings, known dates and the C
 * library. The conversion is tested apart from the current time, so only the last test depends on
 * when and in which zone it runs.
 */
#include <gtest/gtest.h>

#include "logging/safe_text.h"

using logging::LocalTime;
using logging::SafeText;

TEST(SafeText, NumbersAndCutOff) {
  char buf[64];
  SafeText t(buf, sizeof buf);
  t.add("x=").add_dec(7, 3).add(" ").add_hex8(0xC0000005).add(" ").add_dec(0).add(" ").add_hex8(0x15);
  EXPECT_EQ(t.view(), "x=007 C0000005 0 00000015");

  char small[6];
  SafeText cut(small, sizeof small);
  // Six bytes hold five letters and the terminator; the rest is dropped.
  cut.add("abcdefgh");
  EXPECT_STREQ(cut.c_str(), "abcde");
}

TEST(SafeText, CalendarFromEpochSeconds) {
  struct Case {
    int64_t seconds;
    LocalTime want;
  };
  // 2000 is a leap year but 2100 is not: 4107542399 is the last second before 1 March 2100. The -1
  // checks rounding before 1970.
  for (const Case& c : {Case{0, {1970, 1, 1, 0, 0, 0, 0}}, Case{951782400, {2000, 2, 29, 0, 0, 0, 0}},
                        Case{1769846709, {2026, 1, 31, 8, 5, 9, 0}}, Case{-1, {1969, 12, 31, 23, 59, 59, 0}},
                        Case{4107542399, {2100, 2, 28, 23, 59, 59, 0}}}) {
    LocalTime t = logging::civil_from_epoch(c.seconds, 0);
    EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second),
              std::tie(c.want.year, c.want.month, c.want.day, c.want.hour, c.want.minute, c.want.second))
        << c.seconds;
  }
}

TEST(SafeText, DateLayouts) {
  LocalTime t{2026, 1, 31, 8, 5, 9, 42};
  char buf[64];
  SafeText a(buf, sizeof buf);
  logging::add_date(a, t, '-', '_', '-');
  EXPECT_EQ(a.view(), "2026-01-31_08-05-09");
  // Reuses the same buffer, which the constructor empties, so the first text had to be checked
  // before this line.
  SafeText b(buf, sizeof buf);
  logging::add_clock_millis(b, t);
  EXPECT_EQ(b.view(), "08:05:09.042");
}

TEST(SafeText, CrashSafeClockMatchesTheLibraryClock) {
  logging::refresh_local_offset();
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // Read after the library's time, so it can only be equal or slightly later.
  LocalTime t = logging::local_now_signal_safe();
  // Same minute (a test landing on a minute boundary may see the next one).
  int ours = t.hour * 60 + t.minute, theirs = local.tm_hour * 60 + local.tm_min;
  EXPECT_LE(ours - theirs, 1);
  EXPECT_GE(ours - theirs, 0);
  EXPECT_EQ(t.year, local.tm_year + 1900);
}
