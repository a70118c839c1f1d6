// Notifications through org.freedesktop.Notifications, by libnotify.
#include <libnotify/notify.h>

#include <memory>
#include <mutex>

#include "platform/graphics_environment.h"
#include "platform/linux/pixbuf.h"
#include "platform/notifications.h"

namespace platform {
namespace {

// The first caller runs notify_init and any concurrent caller waits for it. The result is kept for
// the process, so a failed start is not tried again.
bool ensure_init() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = notify_init("Vantrix"); });
  return ok;
}

// Asks the service anew on each call. The strings are copied before the list and its elements are
// freed. A null list gives an empty vector, so to the callers every capability then looks absent.
std::vector<std::string> server_caps() {
  std::vector<std::string> out;
  GList* caps = notify_get_server_caps();
  for (GList* c = caps; c; c = c->next) out.emplace_back(static_cast<const char*>(c->data));
  g_list_free_full(caps, g_free);
  return out;
}

bool has_cap(const std::vector<std::string>& caps, std::string_view name) {
  for (const auto& c : caps) {
    if (c == name) return true;
  }
  return false;
}

// Servers that read markup in the body would take a "<" or "&" of a user's text as markup.
std::string body_for_server(const std::string& body, const std::vector<std::string>& caps) {
  // Such a server shows the body literally, so an escaped "a < b" would appear as "a &lt; b".
  if (!has_cap(caps, "body-markup")) return body;
  gchar* escaped = g_markup_escape_text(body.c_str(), -1);
  std::string out(escaped);
  g_free(escaped);
  return out;
}

using ActionHandler = std::function<void(const std::string&)>;

// Each clickable notification keeps its own copy of the handler until the service closes it.
void on_clicked(NotifyNotification*, char* action, gpointer data) {
  const auto& handler = *static_cast<ActionHandler*>(data);
  const std::string id = action ? action : "";
  // A click on the notification itself reaches the handler as an empty id, a click on a button as
  // that button's action_id.
  handler(id == "default" ? std::string() : id);
}

void free_handler(gpointer data) { delete static_cast<ActionHandler*>(data); }

// The service's signals reach us only while the notification object lives.
void release_on_close(NotifyNotification* note, gpointer) { g_object_unref(note); }

}  // namespace

void prepare_notifications() {
  // The answer is dropped: the call is made for the contact with the service, ahead of the first
  // notification.
  if (ensure_init()) (void)server_caps();
}

std::optional<NotificationService> notification_service() {
  if (!ensure_init()) return std::nullopt;
  char *name = nullptr, *vendor = nullptr, *version = nullptr, *protocol_version = nullptr;
  // Only whether the service answers matters here; the four strings are ours to free once the call
  // succeeds.
  if (!notify_get_server_info(&name, &vendor, &version, &protocol_version)) return std::nullopt;
  g_free(name);
  g_free(vendor);
  g_free(version);
  g_free(protocol_version);
  const auto caps = server_caps();
  return NotificationService{has_cap(caps, "actions"), has_cap(caps, "body-images")};
}

Status show_notification(const Notification& n) {
  if (!ensure_init()) return "无法初始化通知库";
  const auto caps = server_caps();
  NotifyNotification* note = notify_notification_new(n.title.c_str(), body_for_server(n.body, caps).c_str(), nullptr);
  if (!n.logo_png.empty()) {
    if (auto logo = linux_pixbuf::from_png(n.logo_png)) {
      // A logo that cannot be decoded is left out and the notification still goes ahead.
      notify_notification_set_image_from_pixbuf(note, *logo);
      g_object_unref(*logo);
    }
  }
  if (!n.sound_name.empty()) notify_notification_set_hint_string(note, "sound-name", n.sound_name.c_str());
  const bool clickable = static_cast<bool>(n.on_action);
  if (clickable) {
    auto add = [&](const std::string& id, const std::string& label) {
      // One heap copy per action, since n may be gone by the time of a click. With two buttons
      // that makes three copies, and free_handler deletes each one with its action.
      notify_notification_add_action(note, id.c_str(), label.c_str(), on_clicked, new ActionHandler(n.on_action),
                                     free_handler);
    };
    add("default", n.title);
    for (const auto& b : n.buttons) add(b.action_id, b.label);
  }
  GError* err = nullptr;
  Status out = kOk;
  if (!notify_notification_show(note, &err)) {
    out = err ? std::string(err->message) : std::string("通知服务未接受通知");
    if (err) g_error_free(err);
  }
  // An empty Status means success. A shown clickable notification keeps our reference until
  // "closed" releases it; in the other cases nothing will call back, so it is dropped at once.
  if (clickable && !out) {
    g_signal_connect(note, "closed", G_CALLBACK(release_on_close), nullptr);
  } else {
    g_object_unref(note);
  }
  return out;
}

}  // namespace platform

namespace platform {

Status open_notification_settings() {
  // Tried in order, and the first program found decides: if it fails to start, its error is
  // returned and the later ones are not tried.
  const std::vector<std::vector<std::string>> candidates = {
      {"gnome-control-center", "notifications"},
      {"xfce4-notifyd-config"},
      {"mate-notification-properties"},
  };
  for (const auto& argv : candidates) {
    gchar* found = g_find_program_in_path(argv[0].c_str());
    if (!found) continue;
    std::vector<gchar*> args{found};
    for (size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<gchar*>(argv[i].c_str()));
    args.push_back(nullptr);
    GError* err = nullptr;
    const bool ok = g_spawn_async(nullptr, args.data(), platform::child_environment().data(), G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &err);
    // args[0] points into this string, so it is freed only after the spawn.
    g_free(found);
    if (ok) return kOk;
    std::string why = err ? err->message : "无法启动";
    if (err) g_error_free(err);
    return why;
  }
  return std::string("未找到桌面的通知设置程序");
}

}  // namespace platform
