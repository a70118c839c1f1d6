/*
 * Lets a WebKit automation session drive the program when the environment asks for it.
 * enable_automation listens on the shared web context; when a session starts, it is given the
 * application's name and a handler that opens the "main" window and hands over its view.
 */
#include "shell/automation.h"

#include <cstdlib>
#include <cstring>

#include <spdlog/spdlog.h>

#include "shell/web.h"
#include "shell/window_handles.h"
#include "shell/windows.h"

namespace shell {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) {
  // An existing main window is not handed out again; the request gets no view.
  if (window_exists("main")) return nullptr;
  if (auto err = open_window("main")) {
    spdlog::error("[自动化] 无法创建控制台窗口: {}", *err);
    return nullptr;
  }
  return web_view_of("main");
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  spdlog::warn("[自动化] 测试驱动已接管 (会话 {})", webkit_automation_session_get_id(session));
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "vantrix");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

bool automation_requested() {
  const char* v = std::getenv("VANTRIX_TEST_AUTOMATION");
  // Only the exact text "1" switches it on; an unset variable is tested before strcmp sees it.
  return v && std::strcmp(v, "1") == 0;
}

void enable_automation() {
  g_signal_connect(web::context(), "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

}  // namespace shell
