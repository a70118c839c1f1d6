#pragma once
// Threads that live beside the event loop: the start-up threads and the timers later parts
// add. Each sleeps with background_sleep (tasks/tasks.h) so that the exit can wake it; the exit
// then waits a bounded time for them before the process ends.
#include <chrono>
#include <functional>
#include <string>

namespace shell {

// Starts `body` on a thread of its own named `name`. Failing to create a thread is fatal,
// as the program cannot run without its background work.
void start_background_thread(std::string name, std::function<void()> body);

// Sleeps `first_wait` on a new background thread, then runs `body` unless the exit began.
void start_delayed_thread(std::string name, std::chrono::milliseconds first_wait, std::function<void()> body);

// At exit: wakes every background thread and waits up to `limit` for them to end.
// Answers whether all ended; the others are left to end on their own.
bool stop_background_threads(std::chrono::milliseconds limit);

}  // namespace shell
