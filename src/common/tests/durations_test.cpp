/*
 * Checks the text form of durations on both sides of the unit limits and with fractions of
 * different lengths.
 */
#include "common/durations.h"

#include <gtest/gtest.h>

namespace durations {
namespace {

TEST(DurationText, PicksTheUnitAndDropsTrailingZeros) {
  using namespace std::chrono;
  // 999ns and 1000ns sit either side of a unit change; the last case needs all nine fraction
  // digits, so its inner zeros must survive.
  struct Case {
    nanoseconds d;
    const char* text;
  } cases[] = {
      {0ns, "0ns"},          {999ns, "999ns"},         {1000ns, "1µs"},       {1500ns, "1.5µs"},
      {830100us, "830.1ms"}, {2500ms, "2.5s"},         {10s, "10s"},          {1ms, "1ms"},
      {1234567ns, "1.234567ms"}, {nanoseconds(1'000'000'001), "1.000000001s"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.d), c.text);
}

}  // namespace
}  // namespace durations
