// AT-SPI client on its own thread: the library is given a main context of its own, so that
// its bus traffic is never dispatched by the GTK main loop while this thread uses it.
#include <atspi/atspi.h>
#include <gio/gio.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "platform/accessibility.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How old the list of registered programs may be before a window of a program it lacks makes
// it be read again.
constexpr std::chrono::milliseconds kListAgainAfter{1000};

class AtspiElement final : public AccessibleElement {
 public:
  AtspiElement(AtspiAccessible* obj, geometry::Rect r) : obj_(obj), rect_(r) {}
  ~AtspiElement() override { g_object_unref(obj_); }
  AtspiElement(const AtspiElement&) = delete;
  AtspiElement& operator=(const AtspiElement&) = delete;
  geometry::Rect rect() const override { return rect_; }
  AtspiAccessible* object() const { return obj_; }

 private:
  AtspiAccessible* obj_;  // one reference held
  geometry::Rect rect_;
};

std::string take_error(GError*& err, const char* what) {
  std::string text = std::string(what) + ": " + (err && err->message ? err->message : "unknown");
  g_clear_error(&err);
  return text;
}

// The bus address is asked of the session bus by hand: the library itself gives up on a
// missing bus with a warning of its own and would then talk to nobody.
Status accessibility_bus_reachable() {
  if (const char* a = std::getenv("AT_SPI_BUS_ADDRESS"); a && *a) return kOk;
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!session || !*session) return std::string("没有 D-Bus 会话总线 (DBUS_SESSION_BUS_ADDRESS 未设置)");
  GError* err = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      session, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &err);
  if (!bus) return take_error(err, "连接会话总线失败");
  // The first call starts the accessibility bus, which at the start of a session among other
  // starting programs can take many seconds; a refusal here leaves element snapping off for the
  // whole run, so this waits as long as D-Bus itself would. It runs on the lookup worker.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 25000,
                                                nullptr, &err);
  Status result = kOk;
  if (!reply) {
    result = take_error(err, "无障碍总线不可用 (org.a11y.Bus)");
  } else {
    g_variant_unref(reply);
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return result;
}

std::optional<geometry::Rect> extents_of(AtspiAccessible* obj, std::string& error) {
  AtspiComponent* comp = atspi_accessible_get_component_iface(obj);
  if (!comp) return std::nullopt;
  GError* err = nullptr;
  AtspiRect* r = atspi_component_get_extents(comp, ATSPI_COORD_TYPE_SCREEN, &err);
  g_object_unref(comp);
  if (!r) {
    error = take_error(err, "读取元素范围失败");
    return std::nullopt;
  }
  geometry::Rect out{r->x, r->y, std::max(0, r->width), std::max(0, r->height)};
  g_free(r);
  return out;
}

int64_t overlap(const geometry::Rect& a, const geometry::Rect& b) {
  auto common = geometry::intersect(a, b);
  return common ? int64_t{common->width} * common->height : 0;
}

class AtspiTree final : public AccessibilityTree {
 public:
  explicit AtspiTree(std::chrono::milliseconds limit) : limit_(limit) {}
  ~AtspiTree() override {
    programs_.clear();
    if (desktop_) g_object_unref(desktop_);
  }

  Status connect() override {
    if (auto err = accessibility_bus_reachable()) return err;
    // The library keeps its context for the life of the process; so does this.
    static GMainContext* context = g_main_context_new();
    if (g_main_context_get_thread_default() != context) g_main_context_push_thread_default(context);
    // The library connects once per process and never again: a bus that went away between
    // the check above and its own connect leaves it without one for good, and handing its
    // missing connection a main context aborts the process. So it connects first, and the
    // context is set only on a connection it has.
    static const int init_rc = atspi_init();
    if (init_rc != 0 && init_rc != 1) return "无障碍总线不可用 (atspi_init " + std::to_string(init_rc) + ")";
    atspi_set_main_context(context);
    desktop_ = atspi_get_desktop(0);
    if (!desktop_) return std::string("取得 AT-SPI 桌面失败");
    GError* err = nullptr;
    atspi_accessible_get_child_count(desktop_, &err);
    if (err) return take_error(err, "读取 AT-SPI 桌面失败");
    // The registry may first have to be started; only then are the calls held to the limit,
    // a program that has just started included.
    const int ms = static_cast<int>(limit_.count());
    atspi_set_timeout(ms, 0);
    return kOk;
  }

  void forget_programs() override {
    programs_.clear();
    listed_at_.reset();
  }

  ElementAnswer window_element(uint32_t pid, const geometry::Rect& frame) override {
    const auto start = Clock::now();
    ElementAnswer out;
    if (!listed_at_) list_programs();
    auto it = programs_.find(pid);
    // A program that registered after the listing (one starting as the capture began) is
    // looked for again, though at most once in a while: each listing asks every program.
    if (it == programs_.end() && start - *listed_at_ >= kListAgainAfter) {
      list_programs();
      it = programs_.find(pid);
    }
    if (it == programs_.end()) return out;
    AtspiAccessible* app = it->second.get();
    GError* err = nullptr;
    const int n = atspi_accessible_get_child_count(app, &err);
    if (err) return failed(take_error(err, "读取程序窗口失败"), start);
    AtspiAccessible* best = nullptr;
    geometry::Rect best_rect{};
    int64_t best_overlap = 0;
    for (int i = 0; i < n; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(app, i, &err);
      if (err) {
        if (best) g_object_unref(best);
        return failed(take_error(err, "读取程序窗口失败"), start);
      }
      if (!child) continue;
      std::string why;
      auto r = extents_of(child, why);
      const int64_t o = r ? overlap(*r, frame) : 0;
      if (o > best_overlap) {
        if (best) g_object_unref(best);
        best = child;
        best_rect = *r;
        best_overlap = o;
      } else {
        g_object_unref(child);
      }
      if (!why.empty() && Clock::now() - start >= limit_) {
        if (best) g_object_unref(best);
        return failed(why, start);
      }
    }
    if (best) out.element = std::make_shared<AtspiElement>(best, best_rect);
    return out;
  }

  ElementAnswer child_at(const AccessibleElement& parent, geometry::Point p) override {
    const auto start = Clock::now();
    ElementAnswer out;
    auto* obj = static_cast<const AtspiElement&>(parent).object();
    AtspiComponent* comp = atspi_accessible_get_component_iface(obj);
    if (!comp) return out;
    GError* err = nullptr;
    AtspiAccessible* child = atspi_component_get_accessible_at_point(comp, p.x, p.y, ATSPI_COORD_TYPE_SCREEN, &err);
    g_object_unref(comp);
    if (err) return failed(take_error(err, "查询坐标下元素失败"), start);
    // A call that ran out of time answers nothing, without saying why.
    if (!child) return Clock::now() - start >= limit_ ? failed("查询坐标下元素超时", start) : out;
    if (child == obj) {  // some toolkits answer the element itself at its own leaves
      g_object_unref(child);
      return out;
    }
    std::string why;
    auto r = extents_of(child, why);
    if (!r) {
      g_object_unref(child);
      if (!why.empty()) return failed(why, start);
      return out;
    }
    out.element = std::make_shared<AtspiElement>(child, *r);
    return out;
  }

 private:
  struct Unref {
    void operator()(AtspiAccessible* a) const { g_object_unref(a); }
  };

  ElementAnswer failed(std::string why, Clock::time_point start) {
    ElementAnswer out;
    out.error = std::move(why);
    out.timed_out = Clock::now() - start >= limit_;
    return out;
  }

  // The registry's list of programs; a process id is asked of the bus, not of the program.
  void list_programs() {
    listed_at_ = Clock::now();
    GError* err = nullptr;
    const int n = atspi_accessible_get_child_count(desktop_, &err);
    if (err) {
      g_clear_error(&err);
      return;
    }
    for (int i = 0; i < n; ++i) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop_, i, &err);
      if (err || !app) {
        g_clear_error(&err);
        continue;
      }
      const uint32_t pid = atspi_accessible_get_process_id(app, &err);
      if (err || pid == 0) {
        g_clear_error(&err);
        g_object_unref(app);
        continue;
      }
      programs_.emplace(pid, std::unique_ptr<AtspiAccessible, Unref>(app));
    }
  }

  std::chrono::milliseconds limit_;
  AtspiAccessible* desktop_ = nullptr;
  // When the registered programs were last listed; none since the last forget.
  std::optional<Clock::time_point> listed_at_;
  std::map<uint32_t, std::unique_ptr<AtspiAccessible, Unref>> programs_;
};

}  // namespace

std::unique_ptr<AccessibilityTree> open_accessibility_tree(std::chrono::milliseconds call_limit) {
  return std::make_unique<AtspiTree>(call_limit);
}

}  // namespace platform
