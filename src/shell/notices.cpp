#include "shell/notices.h"

#include <chrono>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "events/events.h"
#include "editor/window.h"
#include "feedback/submit.h"
#include "feedback_prompt/invite.h"
#include "guide/guide.h"
#include "i18n/language.h"
#include "notify/host.h"
#include "notify/notices.h"
#include "notify/texts.h"
#include "platform/user_idle.h"
#include "shell/background_threads.h"
#include "shell/capture_engine.h"
#include "shell/settings_window.h"
#include "shell/windows.h"
#include "tasks/tasks.h"

namespace shell {
namespace {

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kLimit = 5s;

template <class F>
Status on_main(const char* what, F f) {
  return tasks::run_on_main(what, kLimit, std::function<Status()>(f));
}

}  // namespace

void install_notices() {
  notify::Host h;
  // The answer comes back through the call's own channel: a task that runs after its wait
  // gave up must not write into the frame of a caller that has returned.
  h.window_exists = [](const std::string& label) {
    auto exists = tasks::call_on_main<bool>("查询窗口", kLimit, [label]() -> Result<bool> { return window_exists(label); });
    return exists && *exists;
  };
  h.create_window = [](const std::string& label) { return on_main("创建窗口", [label] { return open_window(label); }); };
  h.show_window = [](const std::string& label) { return on_main("显示窗口", [label] { return show_window(label); }); };
  h.focus_window = [](const std::string& label) { return on_main("聚焦窗口", [label] { return focus_window(label); }); };
  h.close_window = [](const std::string& label) { return on_main("关闭窗口", [label] { return close_window(label); }); };
  h.set_close_handler = [](const std::string& label, std::function<void()> on_close) {
    return on_main("窗口关闭处理", [label, on_close] { return set_window_close_handler(label, on_close); });
  };
  h.move_window = [](const std::string& label, int x, int y) {
    return on_main("移动窗口", [=] { return set_window_physical_position(label, x, y); });
  };
  h.scale_factor = [](const std::string& label) {
    return tasks::call_on_main<int>("窗口缩放", kLimit, [label] { return window_scale_factor(label); });
  };
  h.pointer_work_area = [] {
    auto area = tasks::call_on_main<std::optional<geometry::Rect>>(
        "指针所在工作区", kLimit, []() -> Result<std::optional<geometry::Rect>> { return pointer_work_area(); });
    return area ? *area : std::nullopt;
  };
  h.show_settings_window = show_settings_window;
  h.emit_all = [](const std::string& event, const nlohmann::json& payload) { events::emit_all(event, payload); };
  // The notice's path came from a page: the editor gets it without the pages' file scope
  // growing. A capture waiting to be edited lies in the program's own temporary folder,
  // which the pages may reach anyway.
  h.open_editor = [](const std::string& path) { return editor::show_editor_for_page(path); };
  notify::install_host(std::move(h));

  feedback_prompt::install_probes({capture_session_open, platform::user_idle_ms});
  feedback::set_on_accepted(feedback_prompt::on_submitted);
  notify::ensure_toast_identity();
}

namespace {

bool first_run_notices_off() {
#if VANTRIX_NOTICE_TEST_OVERRIDES
  return std::getenv("VANTRIX_TEST_NO_FIRST_RUN_NOTICES") != nullptr;
#else
  return false;
#endif
}

}  // namespace

void start_notice_threads() {
  const auto running = notify::running_texts(i18n::effective_language());
  // Test runs of other features start without the first-run notices, which would cover
  // their windows and add to their notification logs.
  if (first_run_notices_off()) {
    start_background_thread("feedback-invite", feedback_prompt::invite_thread);
    start_background_thread("feedback-pending", [] { (void)feedback::deliver_pending(); });
    return;
  }
  start_delayed_thread("tray-hint", 4s, [title = std::string(running.title), body = std::string(running.body)] {
    notify::tray_hint(title, body);
  });
  start_delayed_thread("guide-opener", 1500ms, guide::open_on_start);
  start_delayed_thread("welcome-card", 30s, notify::welcome_card);
  start_background_thread("feedback-invite", feedback_prompt::invite_thread);
  start_background_thread("feedback-pending", [] { (void)feedback::deliver_pending(); });
}

}  // namespace shell
