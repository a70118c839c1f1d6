#pragma once
// The custom-shot window and its capture: open or bring back the window, show it once its
// page has drawn, hide it on cancel, and run a capture with the prepared region after the
// chosen delay. One service per process, installed by the shell.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "capture/geometry.h"
#include "common/result.h"
#include "custom_shot/window_host.h"
#include "settings/settings.h"

namespace custom_shot {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kReadyFallback{1500};
inline constexpr int kHideChecks = 12;
inline constexpr std::chrono::milliseconds kHideCheckPause{10};
inline constexpr const char* kCaptureSource = "custom-shot";

struct Deps {
  // Starts the capture engine with a preset region; waits for its answer.
  std::function<Status(std::optional<capture::PendingPresetRect>, Clock::time_point trigger)> start_capture;
  // Sleeps; false when the program began to exit meanwhile.
  std::function<bool(std::chrono::milliseconds)> sleep;
  // Runs `task` on a thread of its own after `delay`.
  std::function<void(std::chrono::milliseconds delay, std::function<void()> task)> after;
  // Runs `task` on the blocking pool and returns at once.
  std::function<void(std::function<void()> task)> spawn_blocking;
  // Stores the record (load, replace, save as one unit).
  std::function<Status(const settings::CustomShotPrefs&)> store = nullptr;
};

// The region a record asks the capture for: none with the size off; the position only with
// it on.
std::optional<capture::PendingPresetRect> preset_for(const settings::CustomShotPrefs& p);
// The delay a capture waits: 0 with the switch off, else the seconds held to 0 … 60.
double effective_delay(const settings::CustomShotPrefs& p);

class Service {
 public:
  Service(WindowHost& host, Deps deps);

  // "创建自定义截图窗口失败: {}" when the window cannot be built.
  Status create_window();
  // For the tray and the hot key: builds or brings back the window on the blocking pool.
  void open_in_background();
  void ready();
  void cancel(const settings::CustomShotPrefs& prefs);
  Status capture(const settings::CustomShotPrefs& prefs);
  Result<nlohmann::ordered_json> screen_bounds();

 private:
  void show_and_focus();
  void wait_until_hidden();

  WindowHost& host_;
  Deps deps_;
};

void install_service(Service* service);
Service* service();

}  // namespace custom_shot
