#pragma once
// A pool of threads that grows while all its threads are busy, up to a cap, and lets idle
// threads go after a while.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tasks {

class TaskPool {
 public:
  TaskPool(std::string name, size_t max_threads, std::chrono::milliseconds idle_exit = std::chrono::seconds(30));
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues a task. After `shutdown` tasks are dropped: nothing may start new work then.
  void post(std::function<void()> task);

  // Stops taking tasks, drops queued ones and waits up to `limit` for running ones. Threads
  // still running a task after that are left to finish on their own; they only touch
  // state they share with the pool, which they keep alive.
  // Answers whether every thread ended in time.
  bool shutdown(std::chrono::milliseconds limit);

  size_t thread_count() const;

  struct State;  // shared with the pool's threads

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tasks
