#pragma once
// Long work of an asynchronous command: run on the blocking pool while the command's worker
// waits for it, so the worker pool is never tied up by inference or a download.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "tasks/tasks.h"

namespace tasks {

// The text of a task the pool dropped without running it (the program is exiting).
inline constexpr const char* kDroppedTaskText = "任务未执行（程序正在退出）";

// Runs `work` on the blocking pool and waits for it, at most `limit` when one is given. The
// error is why the task did not complete: the text of an exception it threw,
// kDroppedTaskText, or `late_text` when the limit passed first (the work then runs on to its
// end unobserved).
template <class T>
Result<T> await_blocking(std::function<T()> work, std::optional<std::chrono::milliseconds> limit = std::nullopt,
                         const std::string& late_text = {}) {
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<T> value;
    std::optional<std::string> failure;
    void finish(std::optional<T> v, std::optional<std::string> f) {
      std::lock_guard lock(mu);
      if (value || failure) return;
      value = std::move(v);
      failure = std::move(f);
      cv.notify_all();
    }
  };
  // Destroyed with the task, whether it ran or the pool dropped it: a waiter is never left.
  struct Sentinel {
    std::shared_ptr<State> state;
    ~Sentinel() {
      if (state) state->finish(std::nullopt, kDroppedTaskText);
    }
  };
  auto state = std::make_shared<State>();
  auto sentinel = std::make_shared<Sentinel>();
  sentinel->state = state;
  spawn_blocking([state, sentinel, work = std::move(work)] {
    try {
      state->finish(work(), std::nullopt);
    } catch (const std::exception& e) {
      state->finish(std::nullopt, std::string(e.what()));
    } catch (...) {
      state->finish(std::nullopt, std::string("未知异常"));
    }
  });
  sentinel.reset();
  std::unique_lock lock(state->mu);
  auto done = [&] { return state->value || state->failure; };
  if (!limit) {
    state->cv.wait(lock, done);
  } else if (!state->cv.wait_for(lock, *limit, done)) {
    return Error{late_text};
  }
  if (state->failure) return Error{*state->failure};
  return std::move(*state->value);
}

}  // namespace tasks
