#include "desktop/presentation.h"

#include <mutex>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "desktop/backend.h"
#include "desktop/baseline.h"
#include "desktop/virtual_desktop.h"
#include "events/events.h"
#include "settings/settings_codec.h"
#include "settings/settings_file.h"
#include "tasks/await_blocking.h"
#include "usage/counters.h"

namespace desktop {
namespace {

using platform::DesktopSettings;
using settings::DesktopPreset;

std::mutex& operation_mu() {
  static std::mutex m;
  return m;
}

std::mutex& listeners_mu() {
  static std::mutex m;
  return m;
}
std::vector<std::function<void()>>& listeners() {
  static std::vector<std::function<void()>> v;
  return v;
}

// One desktop operation at a time, off the calling thread, bounded by kOperationLimit. An
// operation that overruns finishes on its own later; the next one waits for it.
template <class T>
Result<T> guarded_value(std::function<T(DesktopSettings&)> work) {
  return tasks::await_blocking<T>(
      [work = std::move(work)]() -> T {
        std::lock_guard lock(operation_mu());
        auto d = backend();
        return work(*d);
      },
      std::chrono::milliseconds(kOperationLimit), kTimeoutText);
}

Status guarded(std::function<Status(DesktopSettings&)> work) {
  auto r = guarded_value<Status>(std::move(work));
  if (!r) return r.error();
  return *r;
}

void emit_demo_changed() {
  events::emit_all("demo-changed", demo_state());
  std::vector<std::function<void()>> copy;
  {
    std::lock_guard lock(listeners_mu());
    copy = listeners();
  }
  for (const auto& l : copy) l();
}

Status apply_theme_on(DesktopSettings& d, const std::string& mode, bool wallpaper) {
  const platform::DesktopCapabilities caps = d.capabilities();
  const bool dark = mode == "dark";
  if (caps.theme) {
    if (auto err = d.set_dark(dark)) return err;
  }
  if (wallpaper && caps.wallpaper) {
    if (auto err = d.set_stock_wallpaper(dark)) return err;
  }
  return kOk;
}

// Opens or closes the presentation desktop so that it is open exactly when `want` is, and
// stores whether one is open in `vdesk_active` at once: a failure later in the switch must
// not lose track of a desktop that is already open. A desktop presentation mode opened and
// that still exists is never opened a second time. The desktop's own record counts as much
// as the flag: it is written before the desktop is made, the flag only after, so a crash in
// between leaves the record alone.
Status align_virtual_desktop(DesktopSettings& d, bool want, bool& vdesk_active) {
  if (want && opened_desktop_open(d)) {
    if (!vdesk_active) {
      vdesk_active = true;
      (void)settings::update_settings([](settings::Settings& s) { s.demo_vdesk_active = true; });
    }
    return kOk;
  }
  if (!want && !vdesk_active && !read_opened_desktop()) return kOk;
  const Status err = want ? open_desktop(d) : close_desktop(d);
  const bool open_now = read_opened_desktop().has_value();
  if (open_now != vdesk_active) {
    vdesk_active = open_now;
    (void)settings::update_settings([open_now](settings::Settings& s) { s.demo_vdesk_active = open_now; });
  }
  return err;
}

Status toggle_on(DesktopSettings& d, bool on) {
  settings::Settings s = settings::load_settings();
  bool vdesk = s.demo_vdesk_active;
  if (on) {
    if (auto err = capture_baseline(d)) return err;
    if (d.capabilities().virtual_desktops) {
      if (auto err = align_virtual_desktop(d, s.desktop_preset.new_virtual_desktop, vdesk)) return err;
    }
    if (auto err = apply_preset(d, s.desktop_preset)) return err;
  } else {
    // A desktop that cannot be closed (the window manager no longer tells its desktops)
    // still lets the user's settings be put back; the switch fails with the first error.
    const Status closed = align_virtual_desktop(d, false, vdesk);
    if (read_baseline()) {
      if (auto err = restore_baseline(d)) return closed ? closed : err;
    }
    if (closed) return closed;
  }
  if (auto err = settings::update_settings([&](settings::Settings& rec) {
        rec.demo_on = on;
        rec.demo_vdesk_active = vdesk;
      })) {
    return err;
  }
  spdlog::info("[演示模式] 切换为 {} preset={}", on ? "开启" : "关闭", preset_debug_text(s.desktop_preset));
  if (on) usage::bump("feature.demo");
  emit_demo_changed();
  return kOk;
}

Status set_preset_on(DesktopSettings& d, const DesktopPreset& preset) {
  settings::Settings s = settings::load_settings();
  bool vdesk = s.demo_vdesk_active;
  if (s.demo_on) {
    if (auto err = capture_baseline(d)) return err;
    if (d.capabilities().virtual_desktops) {
      if (auto err = align_virtual_desktop(d, preset.new_virtual_desktop, vdesk)) return err;
    }
    if (auto err = apply_preset(d, preset)) return err;
  }
  if (auto err = settings::update_settings([&](settings::Settings& rec) {
        rec.desktop_preset = preset;
        rec.demo_vdesk_active = vdesk;
      })) {
    return err;
  }
  emit_demo_changed();
  return kOk;
}

// The single-element commands: baseline, the one change, then the element in the preset.
Status single_element(std::function<Status(DesktopSettings&)> change, std::function<void(DesktopPreset&)> store) {
  return guarded([change = std::move(change), store = std::move(store)](DesktopSettings& d) -> Status {
    if (auto err = capture_baseline(d)) return err;
    if (auto err = change(d)) return err;
    if (auto err = settings::update_settings([&](settings::Settings& rec) { store(rec.desktop_preset); })) return err;
    emit_demo_changed();
    return kOk;
  });
}

}  // namespace

Status apply_preset(DesktopSettings& d, const DesktopPreset& p) {
  const platform::DesktopCapabilities caps = d.capabilities();
  if (caps.icons) {
    if (auto err = d.set_icons_visible(!p.icons_hidden)) return err;
  }
  if (auto err = apply_theme_on(d, p.theme, p.wallpaper)) return err;
  if (caps.panel_autohide) {
    if (auto err = d.set_panel_autohide(p.taskbar_autohide)) return err;
  }
  // Taskbar badges have no desktop setting on this system: `hide_taskbar_badges` is kept
  // in the preset and applies nothing.
  return kOk;
}

std::string preset_debug_text(const DesktopPreset& p) {
  auto b = [](bool v) { return v ? "true" : "false"; };
  return fmt::format(
      "DesktopPreset {{ icons_hidden: {}, theme: {}, wallpaper: {}, taskbar_autohide: {}, hide_taskbar_badges: {}, "
      "new_virtual_desktop: {} }}",
      b(p.icons_hidden), nlohmann::json(p.theme).dump(), b(p.wallpaper), b(p.taskbar_autohide),
      b(p.hide_taskbar_badges), b(p.new_virtual_desktop));
}

nlohmann::ordered_json demo_state() {
  const settings::Settings s = settings::load_settings();
  nlohmann::ordered_json j;
  j["on"] = s.demo_on;
  j["preset"] = settings::to_ordered(s.desktop_preset);
  return j;
}

nlohmann::ordered_json get_state() {
  auto state = guarded_value<nlohmann::ordered_json>([](DesktopSettings& d) {
    const platform::DesktopCapabilities caps = d.capabilities();
    nlohmann::ordered_json j;
    j["icons_hidden"] = d.icons_visible() == std::optional<bool>(false);
    j["theme"] = d.dark().value_or(false) ? "dark" : "light";
    j["has_baseline"] = read_baseline().has_value();
    j["supports"] = {{"icons_hidden", caps.icons},
                     {"theme", caps.theme},
                     {"wallpaper", caps.wallpaper},
                     {"taskbar_autohide", caps.panel_autohide},
                     {"hide_taskbar_badges", false},
                     {"new_virtual_desktop", caps.virtual_desktops}};
    return j;
  });
  if (state) return std::move(*state);
  // The desktop did not answer in time: what is known without it.
  nlohmann::ordered_json j;
  j["icons_hidden"] = false;
  j["theme"] = "light";
  j["has_baseline"] = read_baseline().has_value();
  j["supports"] = nlohmann::ordered_json::object();
  return j;
}

Status toggle_demo(bool on) {
  return guarded([on](DesktopSettings& d) { return toggle_on(d, on); });
}

Status set_preset(const DesktopPreset& preset) {
  return guarded([preset](DesktopSettings& d) { return set_preset_on(d, preset); });
}

Status restore() {
  return guarded([](DesktopSettings& d) { return restore_baseline(d); });
}

Status set_icons_hidden(bool hidden) {
  return single_element(
      [hidden](DesktopSettings& d) -> Status {
        if (!d.capabilities().icons) return platform::unsupported_text("icons");
        return d.set_icons_visible(!hidden);
      },
      [hidden](DesktopPreset& p) { p.icons_hidden = hidden; });
}

Status apply_theme(const std::string& mode, bool wallpaper) {
  return single_element(
      [mode, wallpaper](DesktopSettings& d) -> Status {
        if (!d.capabilities().theme) return platform::unsupported_text("theme");
        return apply_theme_on(d, mode, wallpaper);
      },
      [mode, wallpaper](DesktopPreset& p) {
        p.theme = mode == "dark" ? "dark" : "light";
        p.wallpaper = wallpaper;
      });
}

Status set_taskbar_autohide(bool autohide) {
  return single_element(
      [autohide](DesktopSettings& d) -> Status {
        if (!d.capabilities().panel_autohide) return platform::unsupported_text("panel");
        return d.set_panel_autohide(autohide);
      },
      [autohide](DesktopPreset& p) { p.taskbar_autohide = autohide; });
}

Status set_hide_badges(bool) {
  return guarded([](DesktopSettings&) -> Status { return platform::unsupported_text("badges"); });
}

void add_demo_listener(std::function<void()> listener) {
  std::lock_guard lock(listeners_mu());
  listeners().push_back(std::move(listener));
}

}  // namespace desktop
