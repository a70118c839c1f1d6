#include "tasks/tasks.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "tasks/task_pool.h"

namespace tasks {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, GrowsWhileBusyUpToItsCap) {
  TaskPool pool("test-pool", 3);
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::atomic<int> started{0};
  for (int i = 0; i < 5; ++i) {
    pool.post([&, gate] {
      ++started;
      gate.wait();
    });
  }
  for (int i = 0; i < 200 && started < 3; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(started, 3);  // two tasks wait for a free thread, none beyond the cap is made
  EXPECT_EQ(pool.thread_count(), 3u);
  release.set_value();
  for (int i = 0; i < 200 && started < 5; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(started, 5);
  EXPECT_TRUE(pool.shutdown(5s));
  EXPECT_EQ(pool.thread_count(), 0u);
}

TEST(TaskPool, ShutdownDropsQueuedWorkAndGivesUpOnStuckTasks) {
  TaskPool pool("test-stuck", 1);
  std::promise<void> release;
  auto gate = release.get_future().share();
  auto second_ran = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> started;
  pool.post([gate, &started] {
    started.set_value();
    gate.wait();
  });
  started.get_future().wait();
  pool.post([second_ran] { *second_ran = true; });
  EXPECT_FALSE(pool.shutdown(50ms));  // the first task is still running
  pool.post([second_ran] { *second_ran = true; });
  release.set_value();
  EXPECT_TRUE(pool.shutdown(5s));
  EXPECT_FALSE(*second_ran);
}

TEST(MainThread, CallsWaitForTheLoopAndTimeOutWithoutIt) {
  mark_main_thread();
  EXPECT_TRUE(on_main_thread());
  // On the main thread itself the task runs at once.
  EXPECT_EQ(*call_on_main<int>("inline", 10ms, [] { return Result<int>(7); }), 7);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::promise<Result<int>> from_worker;
  auto fut = from_worker.get_future();
  std::thread worker([&] {
    EXPECT_FALSE(on_main_thread());
    auto r = call_on_main<int>("double", 5s, [] { return Result<int>(on_main_thread() ? 42 : -1); });
    from_worker.set_value(std::move(r));
    g_main_loop_quit(loop);
  });
  g_main_loop_run(loop);
  worker.join();
  auto r = fut.get();
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 42);

  // Nobody runs the loop now: the caller gets the time-out text instead of waiting forever.
  Status st;
  std::thread([&] { st = run_on_main("窗口操作", 30ms, [] { return kOk; }); }).join();
  EXPECT_EQ(st, "主线程任务超时: 窗口操作 在 30 ms 内未完成");
  while (g_main_context_iteration(nullptr, FALSE)) {}  // let the late task run and be freed
  g_main_loop_unref(loop);
}

}  // namespace
}  // namespace tasks
