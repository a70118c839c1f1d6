// The capture engine inside the shell: the overlay window "annotator" kept warm between
// captures, the pixels' way into its page through the web-process extension, the
// "screenshot" scheme and the page-ready watchdog.
//
// X11 has no window cloaking. Its nearest equivalent here: between captures the overlay stays
// mapped but parked off every monitor (overlay_window.h), so its page keeps rendering and a
// capture is drawn before the window moves into place.
#include "shell/capture_engine.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include <spdlog/spdlog.h>

#include "capture/capture_service.h"
#include "capture/commands.h"
#include "platform/folders.h"
#include "platform/pixel_segment.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/event_delivery.h"
#include "shell/idle_gate.h"
#include "shell/overlay_window.h"
#include "shell/schemes.h"
#include "tasks/tasks.h"
#include "ui_automation/worker.h"
#include "shell/window_handles.h"
#include "shell/windows.h"
#include "telemetry_vps/ingest_state.h"
#include "telemetry_vps/reports.h"
#include "usage/counters.h"

namespace shell {
namespace {

using namespace std::chrono_literals;
using capture::WaitEnd;

constexpr const char* kOverlay = "annotator";

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Sends one message to the overlay page's web process (main thread). A descriptor, when
// given, travels with it and is owned by the message from then on.
Status send_to_page(const char* name, GVariant* params, int fd) {
  // Looked up for each message, as the window may be gone by now. Every path below disposes of
  // both fd and params, so the caller must use neither after the call, whatever the answer.
  WebKitWebView* view = web_view_of(kOverlay);
  if (!view) {
    if (fd >= 0) close(fd);
    // A fresh GVariant is floating: taking the reference and dropping it frees the parameters that
    // no message will own.
    g_variant_unref(g_variant_ref_sink(params));
    return std::string("标注窗口不存在");
  }
  GUnixFDList* fds = nullptr;
  if (fd >= 0) {
    fds = g_unix_fd_list_new();
    GError* error = nullptr;
    if (g_unix_fd_list_append(fds, fd, &error) < 0) {
      std::string text = error ? error->message : "fd";
      g_clear_error(&error);
      g_object_unref(fds);
      close(fd);
      g_variant_unref(g_variant_ref_sink(params));
      return "附加共享内存描述符失败: " + text;
    }
    close(fd);  // the list holds its own copy
  }
  // With no descriptor fds stays null and the message carries the parameters alone.
  WebKitUserMessage* msg = webkit_user_message_new_with_fd_list(name, params, fds);
  if (fds) g_object_unref(fds);
  // No callback is given, so kOk means the message was handed to WebKit, not that the page has
  // handled it.
  webkit_web_view_send_message_to_page(view, msg, nullptr, nullptr, nullptr);
  return kOk;
}

// A main-thread task whose waiting side may give up: the task finds out through `given_up`.
template <class T>
capture::MainThreadReply<T> wait_on_main(std::chrono::milliseconds limit,
                                         std::function<T(std::chrono::steady_clock::time_point queued,
                                                         const std::atomic<bool>& given_up)> task) {
  // Held by both the waiting caller and the posted task. After a timeout the caller returns while
  // the task may still write its answer, so neither side may own this alone.
  struct Channel {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<T> answer;
    std::atomic<bool> given_up{false};
  };
  capture::MainThreadReply<T> reply;
  auto ch = std::make_shared<Channel>();
  auto posted = std::chrono::steady_clock::now();
  tasks::post_to_main([ch, task = std::move(task), posted] {
    // Runs without the lock: a waiter whose time is up must take the mutex again before it can
    // return, and would otherwise be held until the task ended.
    T value = task(posted, ch->given_up);
    std::lock_guard lock(ch->mu);
    ch->answer.emplace(std::move(value));
    ch->cv.notify_all();
  });
  // Covers the posting alone. The time spent in the queue is for the task to measure, from the
  // posted time it is handed.
  reply.dispatch_ms = ms_since(posted);
  std::unique_lock lock(ch->mu);
  if (!ch->cv.wait_for(lock, limit, [&] { return ch->answer.has_value(); })) {
    // This does not interrupt a task; one that has not started its work can read the flag and
    // stop. A late answer lands in the channel and is dropped with it.
    ch->given_up.store(true);
    reply.end = WaitEnd::TimedOut;
    return reply;
  }
  reply.value = std::move(*ch->answer);
  return reply;
}

// Turns the capture service's requests into work on the GTK window and its page. Window state
// (shown_, target_) is touched on the main thread only, so methods called from elsewhere post a
// task or wait for one. Signal handlers and queued tasks hold a plain pointer to this object, so
// it must outlive the window and the tasks.
class ShellCaptureHost final : public capture::CaptureHost {
 public:
  explicit ShellCaptureHost(std::function<void(bool, const std::string&)> on_page_load)
      : on_page_load_(std::move(on_page_load)) {}

  // A capture asks for the window before its grab: once the window is made, the answer needs
  // no trip to the main thread, whose other work would hold back the frozen desktop.
  Status ensure_overlay() override {
    if (overlay_made_.load()) return kOk;
    auto st = tasks::run_on_main("取/冷建标注窗口", 5s, [this] { return create_overlay(); });
    return st ? Status("创建标注窗口失败: " + *st) : kOk;
  }

  // Main thread.
  void overlay_destroyed() { overlay_made_.store(false); }

  // Main thread.
  Status create_overlay() {
    // Two callers may both have found overlay_made_ false. Their tasks run one after the other on
    // the main thread, and the second ends here instead of opening another window.
    if (window_exists(kOverlay)) return overlay_made_.store(true), kOk;
    auto kind = window_kind(kOverlay);
    WindowOptions o = kind->options;
    o.title = "标注";
    // Built hidden so that it can be sized and parked before it is first mapped.
    o.visible = false;
    o.resizable = true;  // GTK only resizes a resizable window; the user never gets a frame to do it
    // On failure overlay_made_ stays false, so the next capture tries again.
    if (auto st = open_window(kOverlay, o)) return st;
    GtkWindow* win = gtk_window_of(kOverlay);
    WebKitWebView* view = web_view_of(kOverlay);
    // Closing only puts the window away: returning TRUE keeps GTK from destroying it. shown_ is
    // cleared before closed() runs, so the service hears of the request when the window already
    // counts as hidden.
    g_signal_connect(win, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer self) -> gboolean {
                       auto* host = static_cast<ShellCaptureHost*>(self);
                       overlay_window::put_away(GTK_WINDOW(w));
                       host->shown_ = false;
                       host->closed();
                       return TRUE;  // kept for the next capture
                     }),
                     this);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer self) {
                       // Of WebKit's load stages only the start and the end are passed on;
                       // redirects and commits are dropped.
                       if (e != WEBKIT_LOAD_STARTED && e != WEBKIT_LOAD_FINISHED) return;
                       const char* uri = webkit_web_view_get_uri(v);
                       static_cast<ShellCaptureHost*>(self)->on_page_load_(e == WEBKIT_LOAD_STARTED, uri ? uri : "");
                     }),
                     this);
    // The handler above is connected after open_window has returned, so a load begun earlier would
    // go unheard. Its start is reported by hand.
    on_page_load_(true, webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "");
    // Sizing to the whole desktop now spares the first capture a resize when its rectangle is the
    // same. Without a screen or a known desktop the window keeps its opening size.
    if (auto rect = screen_ ? screen_->virtual_desktop() : std::nullopt) fit_on_main(*rect);
    // Must come before the show, or the empty window could appear on a monitor.
    overlay_window::park(win);
    gtk_widget_show(GTK_WIDGET(win));
    // Set last, because ensure_overlay trusts this flag without asking the main thread.
    overlay_made_.store(true);
    return kOk;
  }

  bool overlay_exists() override {
    // A failed lookup, such as one that gets no answer in time, counts as no window.
    auto r = tasks::call_on_main<bool>("查找标注窗口", 2s, [] { return Result<bool>(window_exists(kOverlay)); });
    return r.ok() && *r;
  }

  bool overlay_visible() override {
    auto r = tasks::call_on_main<bool>("查询标注窗口可见性", 2s, [this]() -> Result<bool> {
      GtkWindow* w = gtk_window_of(kOverlay);
      // GTK's own visibility is not enough: a parked window stays mapped and would count as
      // visible, so shown_ has to agree.
      return w && shown_ && gtk_widget_get_visible(GTK_WIDGET(w));
    });
    return r.ok() && *r;
  }

  std::optional<uint64_t> overlay_native_id() override {
    // A missing window, a missing X11 id and a failed call all reach the caller as nullopt.
    auto r = tasks::call_on_main<uint64_t>("读取标注窗口 XID", 2s, []() -> Result<uint64_t> {
      GtkWindow* w = gtk_window_of(kOverlay);
      auto id = w ? overlay_window::native_id(w) : std::nullopt;
      if (!id) return Error{"no X11 window"};
      return *id;
    });
    if (!r) return std::nullopt;
    return *r;
  }

  // Main thread: places the client area on the rectangle (at once when shown, else at the
  // next show); true when it moved or resized.
  bool fit_on_main(const geometry::Rect& r) {
    GtkWindow* w = gtk_window_of(kOverlay);
    if (!w) return false;
    // GTK sizes and moves windows in logical units, so the rectangle is converted before it is
    // compared or applied.
    const geometry::Rect l = overlay_window::logical(w, r);
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    bool size_differs = width != l.width || height != l.height;
    // The place is compared with the last requested one, not with where the window stands, since a
    // parked window is away from its target on purpose.
    bool place_differs = target_.x != r.x || target_.y != r.y;
    if (!size_differs && !place_differs) return false;
    geometry::Rect before = target_;
    target_ = r;
    if (size_differs) {
      // The page's size request changes first, because GTK does not shrink a window below what its
      // child asks for.
      gtk_widget_set_size_request(GTK_WIDGET(web_view_of(kOverlay)), l.width, l.height);
      gtk_window_resize(w, l.width, l.height);
    }
    if (shown_) gtk_window_move(w, l.x, l.y);
    // The scale turns GTK's logical size back into the units of the rectangle for the log: a width
    // of 1920 at scale 2 is written as 3840.
    const int scale = std::max(gtk_widget_get_scale_factor(GTK_WIDGET(w)), 1);
    spdlog::info("[窗口几何] 目标客户区=({}, {} {}x{}) 调整前=({}, {} {}x{}) 尺寸变化={} 位置变化={}", r.x, r.y, r.width,
                 r.height, before.x, before.y, width * scale, height * scale, size_differs, place_differs);
    return true;
  }

  bool fit_overlay(const geometry::Rect& r) override {
    auto res = tasks::call_on_main<bool>("调整标注窗口几何", 2s, [&] { return Result<bool>(fit_on_main(r)); });
    // When the call fails it is unknown whether the window changed, so the answer is that it did.
    return !res.ok() || *res;
  }

  Status emit(const std::string& event, const std::string& payload) override {
    // The texts are copied into the task, and kOk says only that the event was queued.
    tasks::post_to_main([event, payload] { deliver_event(event, payload, ""); });
    return kOk;
  }

  capture::MainThreadReply<Status> post_shared_mapped(const capture::SharedPost& post,
                                                      std::chrono::milliseconds deadline) override {
    // send_to_page closes the descriptor it is given, so it gets a duplicate and the segment keeps
    // its own.
    int fd = dup(post.segment->fd());
    if (fd < 0) return {WaitEnd::PostFailed, "dup 失败"};
    auto segment = post.segment;
    return wait_on_main<Status>(deadline, [fd, segment](auto, const std::atomic<bool>& given_up) -> Status {
      // The caller's deadline passed before this task began. send_to_page is not reached, so the
      // duplicate has to be closed here.
      if (given_up.load()) {
        close(fd);
        return std::string("准备任务执行前已取消");
      }
      return send_to_page("vantrix-shared-segment", g_variant_new("(t)", static_cast<guint64>(segment->generation())), fd);
    });
  }

  void deliver_shared_frame(const capture::SharedPost& post) override {
    // Everything needed is read out now, because post is only a reference and the task runs later.
    std::string description = capture::shared_description_json(post.capture_id, post.width, post.height);
    uint64_t generation = post.segment->generation(), id = post.capture_id;
    tasks::post_to_main([description, generation, id] {
      // No descriptor goes along (-1): the message names the segment by the generation that
      // post_shared_mapped sent with the descriptor.
      if (auto st = send_to_page("vantrix-shared-frame", g_variant_new("(st)", description.c_str(), guint64{generation}), -1)) {
        spdlog::warn("[SharedBuffer直写] capture_id={} 投递失败，前端回退 BMP: {}", id, *st);
        deliver_event("screenshot-shared-unavailable", std::to_string(id), "");
      }
    });
  }

  Status post_shared_copy(uint64_t id, uint32_t width, uint32_t height,
                          std::shared_ptr<const capture::PixelSource> pixels) override {
    // The task shares ownership of the pixels, so they stay valid until copied even if the capture
    // has moved on.
    tasks::post_to_main([id, width, height, pixels] {
      auto started = std::chrono::steady_clock::now();
      auto copy = platform::make_pixel_segment(pixels->bytes().size(), 0);
      Status st = copy ? kOk : Status(copy.error());
      if (!st) {
        // st is empty on success, so this runs only when the segment was made. The bytes must be
        // complete before the message goes out, as the page may read them at once.
        std::memcpy(platform::writable_data(**copy), pixels->bytes().data(), pixels->bytes().size());
        // The duplicate goes with the message; the segment's own handle is released when this task
        // ends.
        int fd = dup((*copy)->fd());
        st = fd < 0 ? Status("dup 失败")
                    : send_to_page("vantrix-shared-frame",
                                   g_variant_new("(st)", capture::shared_description_json(id, width, height).c_str(),
                                                 guint64{0}),
                                   fd);
      }
      if (st) {
        // The caller already has its kOk, so a failure can only be told by the event, which names
        // the capture it concerns.
        spdlog::warn("[SharedBuffer] capture_id={} 投递失败，前端回退 BMP: {}", id, *st);
        deliver_event("screenshot-shared-unavailable", std::to_string(id), "");
        return;
      }
      spdlog::info("[截图性能] capture_id={} SharedBuffer投递成功 storage={} BGRA复制+Post={:.1f}ms bytes={}", id,
                   pixels->storage(), ms_since(started), pixels->bytes().size());
    });
    return kOk;
  }

  // Answers once the window is in view with a frame the page painted after the request, so that
  // a capture reported presented is on the screen; `deadline` bounds the post, the page's frame
  // has overlay_window::kRevealWaitMs more. Beneath the frozen desktop the window is in place
  // at once: nothing of it is seen before the frozen desktop is taken away above it.
  capture::MainThreadReply<capture::ShowOutcome> show_overlay(std::chrono::milliseconds deadline,
                                                              bool beneath_frozen) override {
    // wait_on_main does not fit here: the answer may come from the reveal callback after the
    // main-thread task has returned. The task and the callback each keep this channel alive.
    struct Channel {
      std::mutex mu;
      std::condition_variable cv;
      std::optional<capture::ShowOutcome> answer;
      void reply(capture::ShowOutcome out) {
        std::lock_guard lock(mu);
        answer.emplace(std::move(out));
        cv.notify_all();
      }
    };
    capture::MainThreadReply<capture::ShowOutcome> reply;
    auto ch = std::make_shared<Channel>();
    auto posted = std::chrono::steady_clock::now();
    tasks::post_to_main([this, ch, posted, beneath_frozen] {
      capture::ShowOutcome out;
      auto start = std::chrono::steady_clock::now();
      out.queue_ms = std::chrono::duration<double, std::milli>(start - posted).count();
      GtkWindow* w = gtk_window_of(kOverlay);
      if (!w) {
        out.result = "显示标注窗口失败: 窗口不存在";
        return ch->reply(out);
      }
      GtkWidget* page = GTK_WIDGET(web_view_of(kOverlay));
      // A window hidden outright must be mapped again before it can be brought into view; a parked
      // one already is.
      if (!gtk_widget_get_visible(GTK_WIDGET(w))) gtk_widget_show(GTK_WIDGET(w));
      // Set before the reveal ends, so that a new rectangle arriving meanwhile moves the window at
      // once instead of waiting for the next show.
      shown_ = true;
      if (beneath_frozen) {
        // Answers without waiting for a paint, so the window time and the total are the same.
        overlay_window::move_into_view(w, page, target_);
        out.window_ms = out.total_ms = ms_since(start);
        return ch->reply(out);
      }
      // out is copied because this callback can outlast the task. A page that did not paint still
      // gives an answer, one with an error in result, which the caller can tell apart from a
      // timeout.
      overlay_window::bring_into_view(w, page, target_, [ch, out, start](bool in_view) mutable {
        out.window_ms = ms_since(start);
        if (!in_view) out.result = "显示标注窗口失败: 页面没有画出截图";
        out.total_ms = ms_since(start);
        ch->reply(out);
      });
    });
    reply.dispatch_ms = ms_since(posted);
    std::unique_lock lock(ch->mu);
    // Both waits are added: a deadline of 500 ms allows 500 ms plus kRevealWaitMs before this
    // gives up.
    if (!ch->cv.wait_for(lock, deadline + std::chrono::milliseconds(overlay_window::kRevealWaitMs),
                         [&] { return ch->answer.has_value(); })) {
      reply.end = WaitEnd::TimedOut;
      return reply;
    }
    reply.value = std::move(*ch->answer);
    return reply;
  }

  capture::MainThreadReply<capture::HideReply> hide_overlay(std::chrono::milliseconds deadline) override {
    return wait_on_main<capture::HideReply>(
        deadline, [this](auto queued, const std::atomic<bool>&) -> capture::HideReply {
          capture::HideOutcome h;
          auto start = std::chrono::steady_clock::now();
          h.queue_ms = std::chrono::duration<double, std::milli>(start - queued).count();
          GtkWindow* w = gtk_window_of(kOverlay);
          if (!w) return {std::string("隐藏 annotator 时取窗口失败: 窗口不存在"), h};
          // Has to be read before put_away and the reset of shown_, or each hide would report a
          // window that was already hidden.
          h.visible_before = shown_ && gtk_widget_get_visible(GTK_WIDGET(w));
          h.mode = h.visible_before ? "park" : "already-hidden";
          auto hide = std::chrono::steady_clock::now();
          // Also done when the window was already hidden, so a hide ends in the parked state
          // whatever came before.
          overlay_window::put_away(w);
          if (!gtk_widget_get_visible(GTK_WIDGET(w))) gtk_widget_show(GTK_WIDGET(w));  // parked windows stay mapped
          shown_ = false;
          h.hide_ms = ms_since(hide);
          h.total_ms = ms_since(start);
          return {kOk, h};
        });
  }

  void after_overlay_paint(std::function<void()> then, std::chrono::milliseconds limit) override {
    tasks::post_to_main([then = std::move(then), limit]() mutable {
      WebKitWebView* view = web_view_of(kOverlay);
      // With no page there is no paint to wait for; the continuation still runs, so the caller's
      // next step is not lost.
      if (!view) return then();
      overlay_window::after_next_paint(GTK_WIDGET(view), std::move(then), static_cast<int>(limit.count()));
    });
  }

  // Read from the settings at each call, so a changed choice applies to the next capture.
  bool detect_ui_element() override { return settings::load_settings().detect_ui_element; }

  capture::UiaSend send_uia_prepare(std::vector<platform::WindowInfo> windows, uint64_t capture_id,
                                   geometry::Point cursor, bool detect) override {
    ui_automation::Prepare p{std::move(windows), capture_id, cursor, detect};
    // A truthy answer from send carries a refusal, hence the order of the two outcomes.
    return ui_automation::send(std::move(p)) ? capture::UiaSend::Refused : capture::UiaSend::Taken;
  }

  void count_feature_call(const std::string& mode, const std::string& source, const std::string& result,
                          uint32_t width, uint32_t height) override {
    // Once per capture that reached its grab, whatever came of it.
    usage::bump("feature.capture");
    telemetry_vps::record_capture(mode, source, result, width, height);
  }
  void count_capture_success() override { telemetry_vps::count_capture_success(); }
  // A replaced request is recognised by its exact text, so that wording must stay the same here
  // and where the capture raises it.
  void report_capture_failure(const std::string& error) override {
    // A request replaced by a newer one is no failure of the program.
    if (error == "截图请求已被更新请求取代") return;
    telemetry_vps::report_app_error(true, "capture_fail", "capture", "capture", error);
  }

  void spawn(std::function<void()> task) override { tasks::spawn(std::move(task)); }
  void reload_overlay_page() override {
    tasks::post_to_main([] { (void)reload_window_page(kOverlay); });
  }

  void closed() {
    if (closed_) closed_();
  }

  // Borrowed from Engine, which owns it; null until start_capture_engine sets it.
  platform::ScreenCapture* screen_ = nullptr;
  std::function<void()> closed_;

 private:
  std::function<void(bool, const std::string&)> on_page_load_;
  // True from a show until the window is put away, whatever GTK says of its visibility.
  bool shown_ = false;
  // Atomic because ensure_overlay reads it off the main thread.
  std::atomic<bool> overlay_made_{false};
  // The last requested rectangle, kept while the window is parked so that the next show knows
  // where to put it.
  geometry::Rect target_{};
};

// Members are destroyed in reverse order: the service goes first, as it refers to the host and the
// screen, then the host, which points at the screen.
struct Engine {
  std::unique_ptr<platform::ScreenCapture> screen;
  std::unique_ptr<ShellCaptureHost> host;
  std::unique_ptr<capture::CaptureService> service;
};

Engine& engine() {
  static Engine e;
  return e;
}

// Null until start_capture_engine has built the service.
capture::CaptureService* capture_engine() { return engine().service.get(); }

}  // namespace

bool capture_session_open() {
  auto* service = capture_engine();
  // Before the engine has started there is no service, which counts as no open session.
  return service && service->gate().session().phase != capture::CapturePhase::Idle;
}

void start_capture_engine() {
  Engine& e = engine();
  e.screen = platform::open_screen_capture();
  e.host = std::make_unique<ShellCaptureHost>([](bool started, const std::string& url) {
    // The host exists before the service does, so a page load reported in between is ignored.
    if (auto* s = capture_engine()) s->on_page_load(started, url);
  });
  e.host->screen_ = e.screen.get();
  capture::CaptureOptions options;
  // Only the exact value "0" turns it off; unset or anything else leaves the default.
  if (const char* v = std::getenv("VANTRIX_CAPTURE_SHARED_BUFFER"); v && std::strcmp(v, "0") == 0) {
    options.shared_buffer = false;
    spdlog::info("[截图] 共享缓冲已关闭，截图经 BMP 分块呈现");
  }
  e.service = std::make_unique<capture::CaptureService>(*e.host, *e.screen, options);
  // Set once the service exists, as the callback uses it without a check.
  e.host->closed_ = [] { capture_engine()->on_overlay_close_requested(); };

  capture::install_engine(e.service.get());
  // Found relative to the executable, so the working directory does not matter.
  use_web_extensions((platform::executable_path().parent_path() / "web-extensions").string());
  register_scheme("screenshot", [](const SchemeRequest& req) {
    auto r = capture_engine()->serve_tile(req.query);
    SchemeResponse out;
    out.status = r.status;
    // The type is named here, so a Content-Type among the tile's headers is left out below and the
    // answer carries just one.
    out.content_type = "image/bmp";
    out.body = std::move(r.body);
    for (auto& [k, v] : r.headers)  // the shell names the pages' origin itself
      if (k != "Content-Type" && k != "Access-Control-Allow-Origin") out.headers.emplace_back(k, v);
    return out;
  });
  on_window_destroyed([](const std::string& label) {
    if (label != kOverlay) return;
    // The flag falls before the service hears of the loss, so that an ensure_overlay that follows
    // builds a new window instead of trusting the old one.
    engine().host->overlay_destroyed();
    capture_engine()->on_overlay_destroyed();
  });
  set_idle_probes({[] { return capture_engine()->gate().page_ready(); },
                   [] { return capture_engine()->gate().session().phase != capture::CapturePhase::Idle; }});
  g_timeout_add_seconds(1, +[](gpointer) -> gboolean {
    // Runs on the main loop about once a second; G_SOURCE_CONTINUE keeps the timer going.
    capture_engine()->watchdog_tick();
    return G_SOURCE_CONTINUE;
  }, nullptr);
}

void warm_up_overlay() {
  // Making the window can block for up to 5 seconds, so it is done off the caller's thread.
  // start_capture_engine must have run, as the host is used unchecked. A failure is only logged,
  // since the next capture asks for the window again.
  tasks::spawn([] {
    if (auto err = engine().host->ensure_overlay()) spdlog::warn("预热标注窗口失败: {}", *err);
  });
}

}  // namespace shell
