/*
 * Checks which sends reach an installed sink, and with which target.
 */
#include "events/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Events, ATargetedEventReachesItsWindowOnly) {
  std::vector<std::string> targets;
  events::set_sink([&](const std::string&, const nlohmann::json&, const std::string& target) { targets.push_back(target); });
  events::emit_to("settings", "x");
  events::emit_to("", "x");  // names no window: not every page
  events::emit_all("x");
  // The sink refers to the local vector, so it is removed before the test returns.
  events::set_sink(nullptr);
  EXPECT_EQ(targets, (std::vector<std::string>{"settings", ""}));
}

}  // namespace
