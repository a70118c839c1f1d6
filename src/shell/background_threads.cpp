/*
 * Runs detached threads and counts those still at work, so that the exit can wait for them without
 * joining. The count and its condition variable live in one function-local static shared by the
 * starters, the threads and stop_background_threads.
 */
#include "shell/background_threads.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include <spdlog/spdlog.h>

#include "tasks/tasks.h"

namespace shell {
namespace {

struct Running {
  std::mutex mu;
  std::condition_variable cv;
  int count = 0;
};

Running& running() {
  static Running r;
  return r;
}

}  // namespace

void start_background_thread(std::string name, std::function<void()> body) {
  {
    // Counted before the thread exists, so a stop cannot see zero while one is just starting.
    std::lock_guard lock(running().mu);
    ++running().count;
  }
  try {
    std::thread([name, body = std::move(body)] {
      // Linux limits a thread name to 15 bytes plus the terminator and refuses longer ones.
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      body();
      std::lock_guard lock(running().mu);
      --running().count;
      running().cv.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    spdlog::critical("failed to spawn thread {}: {}", name, e.what());
    std::abort();
  }
}

void start_delayed_thread(std::string name, std::chrono::milliseconds first_wait, std::function<void()> body) {
  start_background_thread(std::move(name), [first_wait, body = std::move(body)] {
    if (tasks::background_sleep(first_wait)) body();
  });
}

bool stop_background_threads(std::chrono::milliseconds limit) {
  tasks::stop_background();
  std::unique_lock lock(running().mu);
  return running().cv.wait_for(lock, limit, [] { return running().count == 0; });
}

}  // namespace shell
