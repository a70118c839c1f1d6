#pragma once
// Where work runs: the main thread (the GTK event loop, which owns every window and web
// view), the worker pool (asynchronous commands and spawned tasks) and the blocking pool
// (long native work: child programs, inference, network requests).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tasks {

void spawn(std::function<void()> task);
void spawn_blocking(std::function<void()> task);

// Stops both pools at exit (see TaskPool::shutdown); later spawns are dropped. False when a
// task was still running at the limit.
bool stop_pools(std::chrono::milliseconds limit);

// Background threads (start-up threads, timers) sleep through this, so that the exit can
// wake and end them instead of leaving them asleep while the process tears down.
// Answers false as soon as the exit has begun.
bool background_sleep(std::chrono::milliseconds d);
bool background_stopping();
// Set once the program's exit has begun (with stop_background), for work that polls a flag,
// such as a child process's run (`platform::ChildRun::stop`).
const std::atomic<bool>& exit_flag();
void stop_background();

// The thread that runs the event loop. Set once by the shell before the loop starts.
void mark_main_thread();
bool on_main_thread();

// Queues `task` for the main thread and returns at once. Tasks run in posting order. Tasks
// posted after the loop has ended never run.
void post_to_main(std::function<void()> task);

// Runs `task` on the main thread and waits for its answer, at most `limit`. On the main
// thread itself it runs at once. When the limit passes first, the answer is the time-out
// text naming `what`; the task may still run later and its answer is then dropped.
template <class T>
Result<T> call_on_main(std::string_view what, std::chrono::milliseconds limit, std::function<Result<T>()> task);

Status run_on_main(std::string_view what, std::chrono::milliseconds limit, std::function<Status()> task);

std::string main_timeout_text(std::string_view what, std::chrono::milliseconds limit);

// ---------------------------------------------------------------------------------------

template <class T>
Result<T> call_on_main(std::string_view what, std::chrono::milliseconds limit, std::function<Result<T>()> task) {
  if (on_main_thread()) return task();
  struct Channel {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Result<T>> answer;
  };
  auto ch = std::make_shared<Channel>();
  post_to_main([ch, task = std::move(task)] {
    auto r = task();
    std::lock_guard lock(ch->mu);
    ch->answer.emplace(std::move(r));
    ch->cv.notify_all();
  });
  std::unique_lock lock(ch->mu);
  if (!ch->cv.wait_for(lock, limit, [&] { return ch->answer.has_value(); })) {
    return Error{main_timeout_text(what, limit)};
  }
  return std::move(*ch->answer);
}

}  // namespace tasks
