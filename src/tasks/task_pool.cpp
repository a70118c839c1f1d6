/*
 * Runs queued tasks on detached threads that share one State with the pool object. Posting either
 * wakes an idle thread or starts a new one, and each thread takes tasks in posting order until it
 * has been idle too long or the pool stops. The queue and the counters are guarded by `mu`, while
 * tasks run and are destroyed without it.
 */
#include "tasks/task_pool.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tasks {

struct TaskPool::State {
  std::string name;
  size_t max_threads = 1;
  std::chrono::milliseconds idle_exit{0};
  mutable std::mutex mu;
  std::condition_variable work_cv;
  std::condition_variable done_cv;
  std::deque<std::function<void()>> queue;
  size_t threads = 0;
  size_t idle = 0;
  bool stopping = false;
};

namespace {

void worker(std::shared_ptr<TaskPool::State> s) {
  // Linux takes thread names of at most 15 bytes and refuses longer ones.
  pthread_setname_np(pthread_self(), s->name.substr(0, 15).c_str());
  std::unique_lock lock(s->mu);
  for (;;) {
    ++s->idle;
    bool woke = s->work_cv.wait_for(lock, s->idle_exit, [&] { return s->stopping || !s->queue.empty(); });
    --s->idle;
    if (s->stopping || !woke) break;
    auto task = std::move(s->queue.front());
    s->queue.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // whatever the task captured dies here, outside the lock
    lock.lock();
  }
  --s->threads;
  s->done_cv.notify_all();
}

}  // namespace

TaskPool::TaskPool(std::string name, size_t max_threads, std::chrono::milliseconds idle_exit)
    : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  state_->max_threads = max_threads == 0 ? 1 : max_threads;
  state_->idle_exit = idle_exit;
}

TaskPool::~TaskPool() { shutdown(std::chrono::milliseconds(0)); }

void TaskPool::post(std::function<void()> task) {
  std::unique_lock lock(state_->mu);
  if (state_->stopping) return;
  state_->queue.push_back(std::move(task));
  // Idle threads are compared with the queue length, since a notified thread still counts as idle
  // until it gets the lock. With one idle thread, a first post wakes it; a second right after sees
  // 1 < 2 and starts another thread.
  if (state_->idle >= state_->queue.size() || state_->threads >= state_->max_threads) {
    state_->work_cv.notify_one();
    return;
  }
  // Counted before unlocking, so that concurrent posts cannot pass the cap.
  ++state_->threads;
  lock.unlock();
  std::thread(worker, state_).detach();
}

bool TaskPool::shutdown(std::chrono::milliseconds limit) {
  std::deque<std::function<void()>> dropped;
  std::unique_lock lock(state_->mu);
  state_->stopping = true;
  dropped.swap(state_->queue);
  state_->work_cv.notify_all();
  lock.unlock();
  dropped.clear();  // outside the lock: a task's captures may take locks of their own
  lock.lock();
  return state_->done_cv.wait_for(lock, limit, [&] { return state_->threads == 0; });
}

size_t TaskPool::thread_count() const {
  std::lock_guard lock(state_->mu);
  return state_->threads;
}

}  // namespace tasks
