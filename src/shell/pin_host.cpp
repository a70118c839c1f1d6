/*
 * Carries out the window operations that pins ask for by passing them to the shell's window
 * functions on the main thread, and hooks pins into the program at start. Calls go through run or
 * on_main, which share the limit kMainLimit. Operations hand back a Status, empty on success;
 * queries whose type has no room for an error turn a failed call into false, an empty list,
 * nullopt or a default point.
 */
#include "shell/pin_host.h"

#include <chrono>
#include <cmath>

#include <spdlog/spdlog.h>

#include "pins/pin_scheme.h"
#include "pins/service.h"
#include "shell/schemes.h"
#include "tasks/tasks.h"
#include "shell/overlay_window.h"
#include "shell/windows.h"
#include "telemetry/analytics.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

// A window operation carried to the main thread (at once when already there).
constexpr auto kMainLimit = 2s;

template <class T>
Result<T> on_main(const char* what, std::function<Result<T>()> fn) {
  return tasks::call_on_main<T>(what, kMainLimit, std::move(fn));
}

Status run(const char* what, std::function<Status()> fn) { return tasks::run_on_main(what, kMainLimit, std::move(fn)); }

// The closures capture label and the other arguments by value, so one that is carried to another
// thread owns what it reads instead of pointing into the caller's frame.
class ShellPinHost final : public pins::PinHost {
 public:
  Status create_window(const std::string& label, const std::string& query) override {
    return run("创建贴图窗口", [=] {
      auto kind = shell::window_kind(label);
      if (!kind) return Status("未知窗口类型: " + label);
      // A copy of the kind's options: the query set on it belongs to this one window and does not
      // reach later windows of the same kind.
      WindowOptions o = kind->options;
      o.page_query = query;
      return shell::open_window(label, o);
    });
  }

  bool window_exists(const std::string& label) override {
    auto r = on_main<bool>("查找贴图窗口", [=]() -> Result<bool> { return shell::window_exists(label); });
    // False also when the call itself failed, so false alone does not prove that the window is
    // gone.
    return r && *r;
  }

  std::vector<std::string> window_labels() override {
    auto r = on_main<std::vector<std::string>>("列出窗口", [] { return Result<std::vector<std::string>>(shell::window_labels()); });
    return r ? *r : std::vector<std::string>{};
  }

  Result<double> scale_factor(const std::string& label) override {
    return on_main<double>("读取缩放", [=]() -> Result<double> {
      auto s = shell::window_scale_factor(label);
      if (!s) return Error{s.error()};
      return static_cast<double>(*s);
    });
  }

  Result<geometry::Point> outer_position(const std::string& label) override {
    return point("读取窗口位置", [=] { return shell::window_outer_position(label); });
  }

  Result<geometry::Point> inner_position(const std::string& label) override {
    return point("读取内容位置", [=] { return shell::window_inner_position(label); });
  }

  Result<geometry::Size> outer_size(const std::string& label) override {
    return on_main<geometry::Size>("读取窗口尺寸", [=] { return shell::window_outer_size(label); });
  }

  Result<bool> visible(const std::string& label) override {
    return on_main<bool>("读取可见性", [=] { return shell::window_visible(label); });
  }

  Status set_logical_size(const std::string& label, double w, double h) override {
    // Clamped to whole pixels, at least 1. The cap of 1e6 comes before the rounding so that a huge
    // value still fits an int. 0.4 rounds to 0 and becomes 1, 249.5 becomes 250, and NaN or
    // infinity becomes 1.
    const int iw = std::max(1, static_cast<int>(std::lround(std::isfinite(w) ? std::min(w, 1e6) : 1)));
    const int ih = std::max(1, static_cast<int>(std::lround(std::isfinite(h) ? std::min(h, 1e6) : 1)));
    return run("设置窗口尺寸", [=] { return shell::set_window_size(label, iw, ih); });
  }

  Status set_physical_size(const std::string& label, int32_t w, int32_t h) override {
    return run("设置窗口尺寸", [=] { return shell::set_window_physical_size(label, w, h); });
  }

  Status set_physical_position(const std::string& label, int32_t x, int32_t y) override {
    return run("设置窗口位置", [=] { return shell::set_window_physical_position(label, x, y); });
  }

  Status show(const std::string& label) override { return run("显示贴图", [=] { return shell::show_window(label); }); }
  Status hide(const std::string& label) override { return run("隐藏贴图", [=] { return shell::hide_window(label); }); }
  Status focus(const std::string& label) override {
    return run("聚焦贴图", [=] {
      auto st = shell::focus_window(label);
      // A Status holds a text only on failure, so !st means that the focus call succeeded; after a
      // failed one nothing is kept.
      if (!st) overlay_window::keep_focus_given();
      return st;
    });
  }
  Status destroy(const std::string& label) override { return run("销毁贴图", [=] { return shell::close_window(label); }); }

  Status set_click_through(const std::string& label, bool through) override {
    return run("设置鼠标穿透", [=] { return shell::set_window_click_through(label, through); });
  }

  // Reads the monitors anew on each call and takes the first that contains the point. nullopt
  // means either that the point lies on none of them or that the list could not be read.
  std::optional<geometry::Rect> monitor_at(geometry::Point p) override {
    auto r = on_main<std::vector<geometry::Rect>>("读取显示器", [] { return Result<std::vector<geometry::Rect>>(shell::monitor_rects()); });
    if (!r) return std::nullopt;
    for (const auto& m : *r) {
      if (geometry::contains(m, p)) return m;
    }
    return std::nullopt;
  }

  std::optional<geometry::Rect> primary_monitor() override {
    auto r = on_main<std::optional<geometry::Rect>>("读取主显示器", [] { return Result<std::optional<geometry::Rect>>(shell::primary_monitor_rect()); });
    // Two layers to test: the Result fails with the call, the optional inside is empty when the
    // shell names no primary monitor. **r is valid only past both.
    if (!r || !*r) return std::nullopt;
    return **r;
  }

  geometry::Point cursor_pos() override {
    auto r = on_main<std::optional<geometry::Point>>("读取鼠标位置", [] { return Result<std::optional<geometry::Point>>(shell::pointer_position()); });
    if (!r || !*r) return {};
    return {(*r)->x, (*r)->y};
  }

  // Runs on the caller's own thread, unlike the window operations.
  void send_event(const std::string& name) override { telemetry::analytics::send_event(name); }

 private:
  Result<geometry::Point> point(const char* what, std::function<Result<geometry::Point>()> read) {
    return on_main<geometry::Point>(what, std::move(read));
  }
};

}  // namespace

void install_pins() {
  pins::install_host(std::make_shared<ShellPinHost>());
  register_scheme("pin", [](const SchemeRequest& req) {
    // Only the program's own pages ask from a window the shell knows.
    auto a = pins::answer_pin_request(pins::registry(), req.uri, !req.window.empty());
    // The answer is a local that ends here, so its body and headers are moved rather than copied
    // on the main thread.
    return SchemeResponse{a.status, a.content_type, std::move(a.body), std::move(a.headers)};
  });
  on_window_destroyed(pins::on_window_gone);
}

}  // namespace shell
