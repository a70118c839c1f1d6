// Its own test program: the exit's stop cannot be undone within a process.
#include "shell/background_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tasks/tasks.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

TEST(BackgroundThreads, DelayedWorkRunsAndTheExitWakesSleepersAndWaitsForThem) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  auto late = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  start_delayed_thread("soon", 20ms, [ran] { *ran = true; });
  start_delayed_thread("much-later", std::chrono::hours(1), [late] { *late = true; });
  start_background_thread("loop", [finished] {
    while (tasks::background_sleep(10ms)) {
    }
    *finished = true;
  });
  for (int i = 0; i < 500 && !*ran; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(*ran);

  EXPECT_TRUE(stop_background_threads(10s));  // the hour-long sleep ends at once
  EXPECT_FALSE(*late);
  EXPECT_TRUE(*finished);
  EXPECT_TRUE(tasks::background_stopping());
  EXPECT_FALSE(tasks::background_sleep(1h));
}

}  // namespace
}  // namespace shell
