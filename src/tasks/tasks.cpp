/*
 * Holds the process-wide worker and blocking pools, the exit signal for background threads and the
 * bridge to the GLib main loop. At exit, `stop_background` wakes the sleepers, and `stop_pools`
 * separately ends both pools for good. Calls that wait for the main thread go through
 * `post_to_main`, so from other threads they need a running loop.
 */
#include "tasks/tasks.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "tasks/task_pool.h"

namespace tasks {
namespace {

std::atomic<std::thread::id> g_main_id{};

// Commands wait inside their tasks (on the main thread, on the network), so the worker
// pool grows while every worker is busy instead of queueing behind a slow one.
TaskPool& workers() {
  // hardware_concurrency may answer 0, which leaves 16 threads; 8 cores give 32.
  static TaskPool pool("vx-worker", std::max(16u, 4 * std::thread::hardware_concurrency()));
  return pool;
}

TaskPool& blocking() {
  static TaskPool pool("vx-blocking", 64);
  return pool;
}

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

struct Background {
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<bool> stopping{false};  // set under `mu`, so that a sleeper cannot miss it
};

Background& background() {
  static Background b;
  return b;
}

}  // namespace

bool background_sleep(std::chrono::milliseconds d) {
  std::unique_lock lock(background().mu);
  // wait_for answers the predicate, so a spurious wake-up does not end the sleep, while a stop
  // raised earlier ends it at once.
  return !background().cv.wait_for(lock, d, [] { return background().stopping.load(); });
}

bool background_stopping() { return background().stopping.load(); }

const std::atomic<bool>& exit_flag() { return background().stopping; }

void stop_background() {
  std::lock_guard lock(background().mu);
  background().stopping = true;
  background().cv.notify_all();
}

void spawn(std::function<void()> task) { workers().post(std::move(task)); }
void spawn_blocking(std::function<void()> task) { blocking().post(std::move(task)); }

bool stop_pools(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  // Workers go first, so that one waiting in await_blocking can still get its answer. Both pools
  // share one deadline: of 1000 ms, 700 spent here leave 300 for the blocking pool, and an overrun
  // leaves 0, which still drops its queue.
  const bool workers_ended = workers().shutdown(limit);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  const bool blocking_ended = blocking().shutdown(std::max(left, std::chrono::milliseconds(0)));
  return workers_ended && blocking_ended;
}

void mark_main_thread() { g_main_id = std::this_thread::get_id(); }

bool on_main_thread() { return g_main_id.load() == std::this_thread::get_id(); }

void post_to_main(std::function<void()> task) {
  GSource* source = g_idle_source_new();
  // An idle source starts at idle priority, where a busy loop could hold it back.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // The source owns this heap copy; free_posted deletes it once the source is removed after its
  // single run.
  g_source_set_callback(source, run_posted, new std::function<void()>(std::move(task)), free_posted);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

Status run_on_main(std::string_view what, std::chrono::milliseconds limit, std::function<Status()> task) {
  auto r = call_on_main<bool>(what, limit, [task = std::move(task)]() -> Result<bool> {
    // A Status that tests true carries an error text.
    if (auto err = task()) return Error{*err};
    return true;
  });
  if (!r) return r.error();
  return kOk;
}

std::string main_timeout_text(std::string_view what, std::chrono::milliseconds limit) {
  return fmt::format("主线程任务超时: {} 在 {} ms 内未完成", what, limit.count());
}

}  // namespace tasks
