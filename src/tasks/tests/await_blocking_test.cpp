#include "tasks/await_blocking.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tasks {
namespace {

using namespace std::chrono_literals;

TEST(AwaitBlocking, AnswersTheValueOrTheReasonTheTaskDidNotComplete) {
  auto value = await_blocking<int>([] { return 42; });
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 42);

  auto thrown = await_blocking<int>([]() -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error(), "boom");
}

TEST(AwaitBlocking, AWaiterIsReleasedWhenThePoolDropsTheTask) {
  stop_pools(1s);
  auto dropped = await_blocking<int>([] { return 1; });
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error(), kDroppedTaskText);
}

}  // namespace
}  // namespace tasks
