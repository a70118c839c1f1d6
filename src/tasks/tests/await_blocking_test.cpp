/*
 * Checks what a waiter on the blocking pool gets back when the work answers, throws, outlasts its
 * limit or is dropped. The tests share the process-wide pools, and the last one stops them for
 * good, so a test that needs a running pool must come before it.
 */
#include "tasks/await_blocking.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace tasks {
namespace {

using namespace std::chrono_literals;

TEST(AwaitBlocking, AnswersTheValueOrTheReasonTheTaskDidNotComplete) {
  auto value = await_blocking<int>([] { return 42; });
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 42);

  // Without `-> int` the lambda would return void and not fit std::function<int()>.
  auto thrown = await_blocking<int>([]() -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error(), "boom");
}

TEST(AwaitBlocking, AWaiterWithALimitIsReleasedWhileTheWorkIsStillRunning) {
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<void>>();
  // The gate stays shut until after the checks, so the 1 ms limit passes first however fast the
  // machine is.
  auto late = await_blocking<int>(
      [gate = release->get_future().share(), finished] {
        gate.wait();
        finished->set_value();
        return 1;
      },
      1ms, "late");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "late");
  release->set_value();
  finished->get_future().wait();  // the work ran on to its end unobserved

  auto in_time = await_blocking<int>([] { return 2; }, 1h, "late");
  ASSERT_TRUE(in_time);
  EXPECT_EQ(*in_time, 2);
}

TEST(AwaitBlocking, AWaiterIsReleasedWhenThePoolDropsTheTask) {
  stop_pools(1s);
  auto dropped = await_blocking<int>([] { return 1; });
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error(), kDroppedTaskText);
}

}  // namespace
}  // namespace tasks
