#include "shell/idle_gate.h"

#include <mutex>

#include <spdlog/spdlog.h>

#include "tasks/tasks.h"

namespace shell {
namespace {

std::mutex g_mu;
IdleProbes g_probes;

IdleProbes probes() {
  std::lock_guard lock(g_mu);
  return g_probes;
}

}  // namespace

void set_idle_probes(IdleProbes p) {
  std::lock_guard lock(g_mu);
  g_probes = std::move(p);
}

bool wait_for_idle_gate(std::string_view label, std::chrono::milliseconds idle, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kPoll = std::chrono::milliseconds(50);
  const auto start = Clock::now();
  // Meaningful only while `quiet`; a plain value rather than an optional, which GCC 12's
  // optimiser wrongly reports as read uninitialised.
  Clock::time_point quiet_since{};
  bool quiet = false;
  bool half_logged = false;
  for (;;) {
    auto p = probes();
    const bool ready = p.overlay_ready && p.overlay_ready();
    const bool busy = !ready || (p.capture_open && p.capture_open());
    const auto now = Clock::now();
    if (busy) {
      quiet = false;
    } else if (!quiet) {
      quiet = true;
      quiet_since = now;
    }
    if (quiet && now - quiet_since >= idle) return true;
    const auto waited = now - start;
    if (waited >= limit) {
      spdlog::debug("[启动] 空闲闸门 {} 等待 {} 秒仍未空闲，放弃", label,
                    std::chrono::duration_cast<std::chrono::seconds>(limit).count());
      return false;
    }
    if (!half_logged && waited >= limit / 2) {
      half_logged = true;
      spdlog::debug("[启动] 空闲闸门 {} 已等待 {} 秒（上限 {} 秒）", label,
                    std::chrono::duration_cast<std::chrono::seconds>(waited).count(),
                    std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    }
    if (!tasks::background_sleep(kPoll)) return false;
  }
}

}  // namespace shell
