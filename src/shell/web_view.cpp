// One window's web view: its own message channel to the native side, and the rules that
// keep it on the program's own pages.
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "bridge/dispatcher.h"
#include "common/bounded_json.h"
#include "tasks/tasks.h"
#include "shell/op_args.h"
#include "shell/web.h"
#include "shell/window_input.h"

namespace shell::web {
namespace {

InvokeHandler g_invoke;
OpHandler g_op;
RawOpHandler g_raw_op;
RawCheck g_raw_check;

bool is_own_page(const char* uri) {
  if (!uri) return false;
  std::string_view u(uri);
  std::string prefix = std::string(kPageOrigin) + "/";
  return u.rfind(prefix, 0) == 0;
}

// The page waits on a promise until this answers; it answers exactly once, on the main
// thread, and a call that is dropped unanswered still settles the promise.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* ctx)
      : reply_(webkit_script_message_reply_ref(reply)), ctx_(JSC_CONTEXT(g_object_ref(ctx))) {}
  ~PendingReply() {
    auto* reply = reply_;
    auto* ctx = ctx_;
    bool answered = answered_;
    deliver_on_main([reply, ctx, answered] {
      if (!answered) webkit_script_message_reply_return_error_message(reply, "命令未应答");
      webkit_script_message_reply_unref(reply);
      g_object_unref(ctx);
    });
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Main thread only.
  void send(const bridge::Reply& r) {
    if (answered_) return;
    answered_ = true;
    if (!r) {
      webkit_script_message_reply_return_error_message(reply_, bridge::encode_error(r.error()).c_str());
      return;
    }
    auto text = bridge::encode_result(*r);
    if (!text) {
      webkit_script_message_reply_return_error_message(reply_, bridge::encode_error(text.error()).c_str());
      return;
    }
    JSCValue* v = jsc_value_new_string(ctx_, text->c_str());
    webkit_script_message_reply_return_value(reply_, v);
    g_object_unref(v);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* ctx_;
  bool answered_ = false;
};

bridge::ReplyFn reply_fn(std::shared_ptr<PendingReply> pending) {
  return [pending](bridge::Reply r) {
    deliver_on_main([pending, r = std::move(r)] { pending->send(r); });
  };
}

struct ViewData {
  std::string label;
  WebKitWebView* view = nullptr;
};

// A page's message as JSON, or a discarded value for one that is none. Copies of a JSON tree
// recurse once a level, so a message nested deeper than any page sends is refused before it
// is built.
bridge::Json parse_message(const char* text) {
  try {
    return bounded_json::parse(text, 128);
  } catch (const std::exception&) {
    return bridge::Json(bridge::Json::value_t::discarded);
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* vd = static_cast<ViewData*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (!is_own_page(webkit_web_view_get_uri(vd->view))) {
    pending->send(Error{"页面不属于本程序，拒绝调用"});
    return TRUE;
  }
  char* text = jsc_value_to_json(value, 0);
  bridge::Json msg = parse_message(text ? text : "null");
  g_free(text);
  const auto kind_arg = text_arg(msg, "kind");
  const std::string kind = kind_arg ? *kind_arg : "";
  bridge::Json args = msg.is_object() && msg.contains("args") ? msg["args"] : bridge::Json::object();
  if (auto cmd = text_arg(msg, "cmd"); kind == "invoke" && cmd) {
    bridge::Call call{*cmd, std::move(args), {}, vd->label};
    if (!invoke(std::move(call), reply_fn(pending))) pending->send(Error{bridge::not_found_text(*cmd)});
  } else if (auto op = text_arg(msg, "op"); kind == "op" && op) {
    if (g_op) {
      g_op(vd->label, *op, args, reply_fn(pending));
    } else {
      pending->send(Error{"页面操作不可用"});
    }
  } else {
    pending->send(Error{"无法识别的桥接消息"});
  }
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_own_page(uri) || (uri && std::string_view(uri) == "about:blank"))) {
    webkit_policy_decision_use(decision);
  } else {
    // Outside addresses open through the commands made for that, never inside a window.
    spdlog::warn("[页面] 已拦截导航: {}", uri ? uri : "");
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  spdlog::warn("[页面] {} 加载失败 {}: {}", label_of(view), uri ? uri : "", error ? error->message : "");
  return FALSE;
}

// A page whose web process died shows nothing and answers nothing, so the overlay would take
// no capture and a settings window would stay blank until the program restarts. It is loaded
// again, with a fresh process; a page that dies again that soon is left alone rather than
// restarted in a loop (the capture engine's own watchdog still reloads its page later).
void on_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  spdlog::error("[页面] {} 的网页进程已终止 (reason={})", label_of(view), static_cast<int>(reason));
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  constexpr gint64 kCrashReloadGapUs = static_cast<gint64>(kCrashReloadGapMs) * 1000;
  auto* last = static_cast<gint64*>(g_object_get_data(G_OBJECT(view), "vantrix-crash-reload"));
  const gint64 now = g_get_monotonic_time();
  if (last && now - *last < kCrashReloadGapUs) {
    spdlog::error("[页面] {} 的网页进程 {} 秒内再次终止，不再自动重新加载", label_of(view), kCrashReloadGapMs / 1000);
    return;
  }
  if (!last) {
    last = g_new(gint64, 1);
    g_object_set_data_full(G_OBJECT(view), "vantrix-crash-reload", last, g_free);
  }
  *last = now;
  spdlog::warn("[页面] 重新加载 {}", label_of(view));
  webkit_web_view_reload(view);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;  // the pages are the program's own UI: no browser menu on right click
}

}  // namespace

void set_invoke_handler(InvokeHandler handler) { g_invoke = std::move(handler); }
void set_op_handler(OpHandler handler) { g_op = std::move(handler); }
void set_raw_op_handler(RawOpHandler handler) { g_raw_op = std::move(handler); }
void set_raw_check(RawCheck check) { g_raw_check = std::move(check); }

std::optional<std::string> check_raw(const bridge::Call& call) {
  if (!g_raw_check) return std::nullopt;
  return g_raw_check(call);
}

bool invoke(bridge::Call call, bridge::ReplyFn reply) { return g_invoke && g_invoke(std::move(call), std::move(reply)); }

bool invoke_raw(bridge::Call call, bridge::ReplyFn reply) {
  if (g_raw_op && g_raw_op(call, reply)) return true;
  return invoke(std::move(call), std::move(reply));
}

void deliver_on_main(std::function<void()> task) {
  if (tasks::on_main_thread()) {
    task();
  } else {
    tasks::post_to_main(std::move(task));
  }
}

WebKitWebView* create_view(const std::string& label, WebKitWebView* share_process_of) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "vantrix", nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // A related view runs in its partner's context; naming that context as well draws WebKit's
  // warning.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            share_process_of ? nullptr : context(), "user-content-manager", ucm,
                                            "settings", settings, "is-controlled-by-automation",
                                            automation_allowed() ? TRUE : FALSE, "related-view", share_process_of,
                                            nullptr));
  g_object_unref(settings);
  auto* vd = new ViewData{label, view};
  g_signal_connect_data(ucm, "script-message-with-reply-received", G_CALLBACK(on_message), vd,
                        [](gpointer p, GClosure*) { delete static_cast<ViewData*>(p); }, GConnectFlags(0));
  g_object_unref(ucm);  // the view holds it
  g_object_set_data_full(G_OBJECT(view), "vantrix-label", g_strdup(label.c_str()), g_free);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_gone), nullptr);
  track_pointer_presses(GTK_WIDGET(view));
  return view;
}

std::string label_of(WebKitWebView* view) {
  const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "vantrix-label"));
  return label ? label : "";
}

}  // namespace shell::web
