/*
 * Gives the custom-shot service its window and its working tools. The service reaches the window
 * through the host class, whose window calls go to the main thread with a time limit, while the
 * refresh event is emitted from the calling thread. start_custom_shot builds the service once with
 * its callbacks for capture, sleeping and threads, then installs it where custom_shot::service()
 * finds it. Opening from the background goes through that installed pointer.
 */
#include "shell/custom_shot_host.h"

#include <chrono>
#include <memory>

#include "capture/capture_service.h"
#include "capture/commands.h"
#include "custom_shot/service.h"
#include "events/events.h"
#include "platform/screen_capture.h"
#include "shell/background_threads.h"
#include "shell/windows.h"
#include "tasks/tasks.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLabel = "custom-shot";
constexpr auto kMainLimit = 2s;

template <class T>
Result<T> on_main(const char* what, std::function<Result<T>()> fn) {
  return tasks::call_on_main<T>(what, kMainLimit, std::move(fn));
}

Status run(const char* what, std::function<Status()> fn) { return tasks::run_on_main(what, kMainLimit, std::move(fn)); }

class ShellCustomShotHost final : public custom_shot::WindowHost {
 public:
  bool window_exists() override {
    // The shell:: prefix is needed, since the plain name would find this member instead of the
    // free function. A main-thread call that fails or runs out of time also reads as "no window".
    auto r = on_main<bool>("查找自定义截图窗口", [] { return Result<bool>(shell::window_exists(kLabel)); });
    return r && *r;
  }
  Status build_window() override {
    return run("创建自定义截图窗口", [] { return open_window(kLabel, window_kind(kLabel)->options); });
  }
  Status set_close_handler(std::function<void()> on_close) override {
    // The handler runs on the main thread, where the window operations answer at once.
    return run("自定义截图窗口关闭处理", [f = std::move(on_close)] { return set_window_close_handler(kLabel, f); });
  }
  Status show() override { return run("显示自定义截图窗口", [] { return show_window(kLabel); }); }
  Status hide() override { return run("隐藏自定义截图窗口", [] { return hide_window(kLabel); }); }
  Status focus() override { return run("聚焦自定义截图窗口", [] { return focus_window(kLabel); }); }
  Result<bool> visible() override {
    return on_main<bool>("查询自定义截图窗口", [] { return window_visible(kLabel); });
  }
  Result<geometry::Size> outer_size() override {
    return on_main<geometry::Size>("读取自定义截图窗口尺寸", [] { return window_outer_size(kLabel); });
  }
  Status move_to(geometry::Point p) override {
    return run("移动自定义截图窗口", [p] { return set_window_physical_position(kLabel, p.x, p.y); });
  }
  Status emit_refresh() override {
    // Kept off the main-thread helpers, so kOk means only that the event was handed over, not that
    // a page received it.
    events::emit_all("custom-shot-refresh", nullptr);
    return kOk;
  }
  std::optional<geometry::Rect> virtual_desktop() override {
    auto r = on_main<std::vector<geometry::Rect>>("读取显示器", [] { return Result<std::vector<geometry::Rect>>(monitor_rects()); });
    return r ? platform::bounding_box(*r) : std::nullopt;
  }
  std::optional<geometry::Rect> monitor_at_cursor() override {
    using Answer = std::optional<geometry::Rect>;
    // Two layers of absence meet here: the call itself may fail, or it may succeed with no pointer
    // position. Both come back as nullopt.
    auto r = on_main<Answer>("读取鼠标所在显示器", []() -> Result<Answer> {
      auto p = pointer_position();
      if (!p) return Answer{};
      return platform::nearest_monitor(monitor_rects(), *p);
    });
    return r ? *r : std::nullopt;
  }
};

struct Parts {
  // Members are destroyed in reverse order, so the service goes before the host it was given. Keep
  // the host declared first.
  ShellCustomShotHost host;
  std::unique_ptr<custom_shot::Service> service;
};

Parts& parts() {
  static Parts p;
  return p;
}

}  // namespace

void start_custom_shot() {
  custom_shot::Deps deps;
  deps.start_capture = [](std::optional<capture::PendingPresetRect> preset, custom_shot::Clock::time_point t0) -> Status {
    // Looked up on each capture rather than once at start, so the service may be built before the
    // engine exists; until then a capture returns this error text.
    auto* engine = capture::engine();
    if (!engine) return std::string("截图引擎尚未启动");
    return engine->start_capture(preset, t0, custom_shot::kCaptureSource, false);
  };
  deps.sleep = [](std::chrono::milliseconds d) { return tasks::background_sleep(d); };
  deps.after = [](std::chrono::milliseconds d, std::function<void()> task) {
    start_delayed_thread("custom-shot-ready", d, std::move(task));
  };
  deps.spawn_blocking = [](std::function<void()> task) { tasks::spawn_blocking(std::move(task)); };
  parts().service = std::make_unique<custom_shot::Service>(parts().host, std::move(deps));
  // Only a raw pointer is handed over; parts() keeps the ownership for the rest of the program.
  custom_shot::install_service(parts().service.get());
}

void open_custom_shot_in_background() {
  if (auto* s = custom_shot::service()) s->open_in_background();
}

}  // namespace shell
