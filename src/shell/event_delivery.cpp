/*
 * Carries native events into the web pages. The sink turns the payload into JSON text on the
 * emitting thread, then queues delivery on the main thread, where the script runs in one page or
 * in all of them.
 */
#include "shell/event_delivery.h"

#include <spdlog/spdlog.h>

#include "events/events.h"
#include "shell/web.h"
#include "shell/window_handles.h"
#include "shell/windows.h"

namespace shell {
namespace {

// The page side (bridge.ts) installs window.__vantrixEvent; a page that has not loaded it
// yet simply misses the event, as pages that open later do.
constexpr const char* kDeliverScript =
    "if (typeof window.__vantrixEvent === 'function') window.__vantrixEvent(name, payload);";

void deliver_to(WebKitWebView* view, const std::string& name, const std::string& payload_json) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  // Name and payload travel as script arguments, never pasted into the script text, so quotes in
  // them cannot break it. The payload arrives as a JSON string.
  g_variant_dict_insert(&dict, "name", "s", name.c_str());
  g_variant_dict_insert(&dict, "payload", "s", payload_json.c_str());
  webkit_web_view_call_async_javascript_function(view, kDeliverScript, -1, g_variant_dict_end(&dict), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void deliver_event(const std::string& name, const std::string& payload_json, const std::string& target) {
  if (!target.empty()) {
    // A target without a web view loses the event silently; it does not fall back to the other
    // pages.
    if (WebKitWebView* view = web_view_of(target)) deliver_to(view, name, payload_json);
    return;
  }
  for (const auto& label : window_labels()) {
    if (WebKitWebView* view = web_view_of(label)) deliver_to(view, name, payload_json);
  }
}

void install_event_sink() {
  events::set_sink([](const std::string& name, const nlohmann::json& payload, const std::string& target) {
    // With the replace handler, bytes that are not UTF-8, as a Linux file name may hold, become
    // U+FFFD; the default handler would throw.
    std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    web::deliver_on_main([name, text = std::move(text), target] { deliver_event(name, text, target); });
  });
}

}  // namespace shell
