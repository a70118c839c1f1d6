// The exit steps in their order. Steps of parts this build does not have yet are named
// where they belong; each joins at its place when its part lands.
#include "shell/exit_handler.h"

#include <spdlog/spdlog.h>

#include "events/events.h"
#include "recording/recorder.h"
#include "shell/background_threads.h"
#include "shell/startup_steps.h"
#include "shell/telemetry_threads.h"
#include "tasks/tasks.h"
#include "updater/installer.h"
#include "shell/windows.h"

namespace shell {

void run_exit_steps(std::chrono::steady_clock::time_point session_start) {
  spdlog::info("[退出] 开始退出处理");
  recording::end_at_exit();
  // 1. Summaries, the daily-active report and the session's clean end through the ingest
  //    channel; ".session" removed.
  end_telemetry_session();
  // 2. Silent install of a downloaded update, returning at once when the installer starts.
  updater::install_on_exit();
  // 3. Usage counters drained.
  drain_usage_at_exit();
  // 4. "app_exited" with the session bucket through the analytics client, then its flush.
  const auto seconds = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - session_start).count());
  spdlog::info("[退出] 本次会话 {} 秒 session_bucket={}", seconds, session_bucket(seconds));
  send_app_exited(session_bucket(seconds));
  spdlog::info("[退出] 退出处理完成");
}

bool tear_down(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  auto left = [&] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
  };
  events::set_sink(nullptr);
  close_all_windows();
  const bool threads_ended = stop_background_threads(left() / 2);
  if (!threads_ended) spdlog::debug("[退出] 仍有后台线程未结束，不再等待");
  const bool pools_ended = tasks::stop_pools(left());
  return threads_ended && pools_ended;
}

}  // namespace shell
