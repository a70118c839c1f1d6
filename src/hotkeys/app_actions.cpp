#include "hotkeys/app_actions.h"

#include <mutex>

#include <spdlog/spdlog.h>

namespace actions {
namespace {

Status unavailable(const char* what) {
  auto text = not_available_text(what);
  spdlog::warn("{}", text);
  return text;
}

AppActions defaults() {
  AppActions a;
  a.spawn = [](std::function<void()> task) { task(); };
  a.trigger_capture = [](Instant, const std::string&) { return unavailable("截图 (capture)"); };
  a.trigger_capture_copy = [](Instant, const std::string&) { return unavailable("截图并复制 (capture and copy)"); };
  a.open_custom_shot = [] { unavailable("自定义截图 (custom capture)"); };
  a.open_editor = [] { unavailable("图片编辑器 (image editor)"); };
  a.paste = [] { return unavailable("贴图 (paste)"); };
  a.toggle_hide_all_pins = [] { return unavailable("隐藏全部贴图 (hide all pins)"); };
  a.toggle_pin_passthrough = [] { return unavailable("鼠标穿透 (click-through)"); };
  a.toggle_demo = [](bool) { return unavailable("演示模式 (presentation mode)"); };
  a.show_settings_window = [] { return unavailable("设置窗口 (settings window)"); };
  a.set_settings_title = [](const std::string&) {};
  a.restart = [] { unavailable("重启 (restart)"); };
  a.exit = [](int) { unavailable("退出 (quit)"); };
  a.report_app_error = [](const std::string& kind, const std::string&, const std::string&, const std::string&) {
    spdlog::debug("[遥测] 错误记录未发送（遥测尚未接入）: kind={}", kind);
  };
  return a;
}

std::mutex& mu() {
  static std::mutex m;
  return m;
}

AppActions& installed() {
  static AppActions a = defaults();
  return a;
}

template <class F>
void keep(F& into, F& from) {
  if (from) into = std::move(from);
}

}  // namespace

void install(AppActions a) {
  AppActions merged = defaults();
  keep(merged.spawn, a.spawn);
  keep(merged.trigger_capture, a.trigger_capture);
  keep(merged.trigger_capture_copy, a.trigger_capture_copy);
  keep(merged.open_custom_shot, a.open_custom_shot);
  keep(merged.open_editor, a.open_editor);
  keep(merged.paste, a.paste);
  keep(merged.toggle_hide_all_pins, a.toggle_hide_all_pins);
  keep(merged.toggle_pin_passthrough, a.toggle_pin_passthrough);
  keep(merged.toggle_demo, a.toggle_demo);
  keep(merged.show_settings_window, a.show_settings_window);
  keep(merged.set_settings_title, a.set_settings_title);
  keep(merged.restart, a.restart);
  keep(merged.exit, a.exit);
  keep(merged.report_app_error, a.report_app_error);
  std::lock_guard lock(mu());
  installed() = std::move(merged);
}

AppActions current() {
  std::lock_guard lock(mu());
  return installed();
}

std::string not_available_text(const std::string& what) {
  return "NOT_AVAILABLE: " + what + " 功能尚未接入此版本";
}

}  // namespace actions
