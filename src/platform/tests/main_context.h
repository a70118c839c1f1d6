#pragma once
// Serving the default main context from a test while blocking calls run elsewhere.
#include <glib.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace testing_desktop {

// Runs `f` on a helper thread while the main context serves, so that blocking bus calls to
// objects served by this thread get answered.
template <class F>
auto off_main(F f) {
  std::optional<decltype(f())> out;
  std::atomic<bool> done{false};
  std::thread t([&] {
    out.emplace(f());
    done = true;
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  t.join();
  return std::move(*out);
}

// Serves the main context until `cond` holds or 5 s pass.
inline bool serve_until(const std::function<bool()>& cond) {
  const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!cond()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

}  // namespace testing_desktop
