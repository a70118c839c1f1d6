// Notifications through org.freedesktop.Notifications, by libnotify.
#include <libnotify/notify.h>

#include <mutex>

#include "platform/linux/pixbuf.h"
#include "platform/notifications.h"

namespace platform {
namespace {

bool ensure_init() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = notify_init("Vantrix"); });
  return ok;
}

// Servers that read markup in the body would take a "<" or "&" of a user's text as markup.
std::string body_for_server(const std::string& body) {
  bool markup = false;
  GList* caps = notify_get_server_caps();
  for (GList* c = caps; c; c = c->next) {
    if (g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
  }
  g_list_free_full(caps, g_free);
  if (!markup) return body;
  gchar* escaped = g_markup_escape_text(body.c_str(), -1);
  std::string out(escaped);
  g_free(escaped);
  return out;
}

}  // namespace

Status show_notification(const Notification& n) {
  if (!ensure_init()) return "无法初始化通知库";
  NotifyNotification* note = notify_notification_new(n.title.c_str(), body_for_server(n.body).c_str(), nullptr);
  if (!n.logo_png.empty()) {
    if (auto logo = linux_pixbuf::from_png(n.logo_png)) {
      notify_notification_set_image_from_pixbuf(note, *logo);
      g_object_unref(*logo);
    }
  }
  if (!n.sound_name.empty()) notify_notification_set_hint_string(note, "sound-name", n.sound_name.c_str());
  GError* err = nullptr;
  Status out = kOk;
  if (!notify_notification_show(note, &err)) {
    out = err ? std::string(err->message) : std::string("通知服务未接受通知");
    if (err) g_error_free(err);
  }
  g_object_unref(note);
  return out;
}

}  // namespace platform
