/*
 * Builds the device list from three made-up entries and compares its dumped text whole, so key
 * order counts too.
 */
#include "audio/devices.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

TEST(DevicesJson, KeysInOrderKindsNamedAndEmptyIdsNeverDefault) {
  using platform::AudioDirection;
  // The second entry is flagged default, but its empty id must turn that to false.
  auto j = devices_json({{"sink1", "Speakers", AudioDirection::Output, true},
                         {"", "Odd", AudioDirection::Output, true},
                         {"mic1", "Mic", AudioDirection::Input, false}});
  EXPECT_EQ(j.dump(),
            R"([{"id":"sink1","name":"Speakers","kind":"speaker","is_default":true},)"
            R"({"id":"","name":"Odd","kind":"speaker","is_default":false},)"
            R"({"id":"mic1","name":"Mic","kind":"microphone","is_default":false}])");
}

}  // namespace
}  // namespace audio
