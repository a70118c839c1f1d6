/*
 * Holds a caller back by polling two installed probes until they have reported quiet for long
 * enough. The probes sit behind a mutex and are fetched afresh on each poll, so ones installed
 * during a wait take effect at the next poll. The short overload only supplies the real clock and
 * sleep to the one that does the work.
 */
#include "shell/idle_gate.h"

#include <mutex>

#include <spdlog/spdlog.h>

#include "tasks/tasks.h"

namespace shell {
namespace {

std::mutex g_mu;
IdleProbes g_probes;

IdleProbes probes() {
  // The copy lets the probes run after the lock is released, so a slow one does not block
  // set_idle_probes.
  std::lock_guard lock(g_mu);
  return g_probes;
}

}  // namespace

void set_idle_probes(IdleProbes p) {
  std::lock_guard lock(g_mu);
  g_probes = std::move(p);
}

bool wait_for_idle_gate(std::string_view label, std::chrono::milliseconds idle, std::chrono::milliseconds limit) {
  return wait_for_idle_gate(label, idle, limit,
                            GateClock{[] { return std::chrono::steady_clock::now(); }, tasks::background_sleep});
}

bool wait_for_idle_gate(std::string_view label, std::chrono::milliseconds idle, std::chrono::milliseconds limit,
                        const GateClock& clock) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kPoll = std::chrono::milliseconds(50);
  constexpr int kAttempts = 2;
  const auto start = clock.now();
  // With a limit of 10 s and an idle of 3 s, quiet that began at 3 s is dropped at 5 s and must
  // then last until about 8 s.
  const auto half = limit / kAttempts;
  const auto waited_ms = [&](Clock::time_point now) {
    return std::chrono::duration<double, std::milli>(now - start).count();
  };
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const auto half_start = clock.now();
    // Meaningful only while `quiet`; a plain value rather than an optional, which GCC 12's
    // optimiser wrongly reports as read uninitialised.
    Clock::time_point quiet_since{};
    bool quiet = false;
    for (;;) {
      auto p = probes();
      const bool ready = p.overlay_ready && p.overlay_ready();
      // A missing capture_open counts as no capture, while a missing overlay_ready counts as busy.
      const bool busy = !ready || (p.capture_open && p.capture_open());
      const auto now = clock.now();
      if (busy) {
        quiet = false;
      } else if (!quiet) {
        // The first quiet poll only starts the count, so even an idle of zero needs a second one.
        quiet = true;
        quiet_since = now;
      } else if (now - quiet_since >= idle) {
        spdlog::debug("[启动错峰] {} 满足空闲门槛后启动，尝试={}/{} 累计等待={:.1f}ms", label, attempt, kAttempts,
                      waited_ms(now));
        return true;
      }
      // Tested after the idle check, so a stretch completed on a half's last poll still passes.
      if (now - half_start >= half) break;
      // A refused sleep ends the whole wait, without the second attempt.
      if (!clock.sleep(kPoll)) return false;
    }
    const auto now = clock.now();
    if (attempt < kAttempts) {
      spdlog::debug("[启动错峰] {} 空闲门槛未满足，延后重试，尝试={}/{} 累计等待={:.1f}ms", label, attempt, kAttempts,
                    waited_ms(now));
    } else {
      spdlog::debug("[启动错峰] {} 空闲门槛持续未满足，最终跳过，尝试={}/{} 累计等待={:.1f}ms", label, attempt,
                    kAttempts, waited_ms(now));
    }
  }
  return false;
}

}  // namespace shell
