#include "hotkeys/handler.h"

#include <array>
#include <mutex>

#include <spdlog/spdlog.h>

#include "admin/admin.h"
#include "common/durations.h"
#include "settings/settings_file.h"

namespace hotkeys {
namespace {

using actions::AppActions;
using actions::Instant;

struct SlotAction {
  Slot slot;
  void (*start)(const AppActions& a, Instant t0);
};

// Compared in this order; the first slot holding the pressed hot key decides. The capture
// slot is never compared: whatever none of these holds starts a capture.
constexpr std::array<SlotAction, 6> kDispatch = {{
    {Slot::capture_copy, [](const AppActions& a, Instant t0) { a.spawn([a, t0] { hotkey_capture_copy_task(a, t0); }); }},
    {Slot::custom_shot, [](const AppActions& a, Instant) { a.spawn(a.open_custom_shot); }},
    {Slot::paste, [](const AppActions& a, Instant) { a.spawn([a] { (void)a.paste(); }); }},
    {Slot::hide_all, [](const AppActions& a, Instant) { (void)a.toggle_hide_all_pins(); }},
    {Slot::passthrough, [](const AppActions& a, Instant) { (void)a.toggle_pin_passthrough(); }},
    {Slot::demo, [](const AppActions& a, Instant) { a.spawn([a] { hotkey_toggle_demo_task(a); }); }},
}};

void start_capture(const AppActions& a, Instant t0) { a.spawn([a, t0] { hotkey_capture_task(a, t0); }); }

std::string since(Instant t0) { return durations::text(std::chrono::steady_clock::now() - t0); }

}  // namespace

void on_global_hotkey(const HotkeyContext& ctx, const platform::HotKey& hotkey, platform::KeyState state) {
  if (state != platform::KeyState::Pressed) return;
  const Instant t0 = std::chrono::steady_clock::now();
  const bool elevated = admin::is_elevated();
  // X11 has no integrity levels: a window of a more privileged process never keeps a grab
  // from this program, so the foreground check has nothing to find.
  const bool fg_high_il = false;
  spdlog::info("[HOTKEY-DIAG] shortcut={} elevated={} fg_high_il={}", platform::diagnostic_text(hotkey), elevated,
               fg_high_il);
  spdlog::info("[截图耗时] ①热键handler前置诊断(is_elevated+前台IL检测): {}", since(t0));

  const AppActions a = actions::current();
  for (const SlotAction& entry : kDispatch) {
    if (ctx.state[entry.slot].holds(hotkey)) {
      entry.start(a, t0);
      return;
    }
  }
  start_capture(a, t0);
}

void hotkey_capture_task(const AppActions& a, Instant t0) {
  spdlog::info("[截图耗时] ②热键分派+async spawn 调度延迟(自T0累计): {}", since(t0));
  if (auto err = a.trigger_capture(t0, "hotkey")) spdlog::warn("快捷键截图失败: {}", *err);
}

void hotkey_capture_copy_task(const AppActions& a, Instant t0) {
  if (auto err = a.trigger_capture_copy(t0, "hotkey-copy")) spdlog::warn("快捷键截图并复制失败: {}", *err);
}

void hotkey_toggle_demo_task(const AppActions& a) {
  if (auto err = flip_demo(a)) spdlog::warn("[演示模式] 快捷键切换失败: {}", *err);
}

Status flip_demo(const AppActions& a) {
  static std::mutex one_switch_at_a_time;
  std::lock_guard lock(one_switch_at_a_time);
  return a.toggle_demo(!settings::load_settings().demo_on);
}

}  // namespace hotkeys
