/*
 * Plays two D-Bus services on the session bus and records what clients send them. start() launches
 * a thread that runs run(), which connects, exports the objects, claims the names and then serves
 * the main loop until the destructor quits it. Calls arrive in on_method and on_property on that
 * thread, which store them under mu_ and pass an event line to the listener through emit(). Other
 * threads read copies of the records, or poll with wait_until(). A listener has to be set before
 * start() to be sure of seeing every event.
 */
#include "fake_desktop.h"

#include <nlohmann/json.hpp>

namespace testing_desktop {
namespace {

// run() picks the interfaces by position, the watcher as 0 and notifications as 1, so their order
// here matters.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg name="app_name" type="s" direction="in"/><arg name="replaces_id" type="u" direction="in"/>
      <arg name="app_icon" type="s" direction="in"/><arg name="summary" type="s" direction="in"/>
      <arg name="body" type="s" direction="in"/><arg name="actions" type="as" direction="in"/>
      <arg name="hints" type="a{sv}" direction="in"/><arg name="expire_timeout" type="i" direction="in"/>
      <arg name="id" type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg name="caps" type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg name="id" type="u" direction="in"/></method>
  </interface>
</node>)xml";

}  // namespace

FakeDesktop::FakeDesktop() : FakeDesktop(Options{}) {}

FakeDesktop::FakeDesktop(Options options) : options_(options) {}

FakeDesktop::~FakeDesktop() {
  if (loop_) {
    g_main_loop_quit(loop_);
    g_main_context_wakeup(context_);
  }
  // The thread uses this object's members, so it has to end before they are destroyed. It is not
  // joinable when start() was never called.
  if (thread_.joinable()) thread_.join();
}

bool FakeDesktop::start(std::string* why) {
  // Set before the thread exists, as the wait below compares owned_ with it: with both services
  // on, two names must be acquired.
  wanted_ = (options_.watcher ? 1 : 0) + (options_.notifications ? 1 : 0);
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mu_);
  // Wakes on success or on the first failure, so a name that is already taken is reported at once
  // instead of after the full 5 s.
  const bool done =
      cv_.wait_for(lock, std::chrono::seconds(5), [this] { return owned_ == wanted_ || !failure_.empty(); });
  if (done && failure_.empty()) return true;
  if (why) *why = failure_.empty() ? "names not owned within 5 s" : failure_;
  return false;
}

void FakeDesktop::run() {
  context_ = g_main_context_new();
  // GDBus delivers method calls and name callbacks to the context that is thread-default when they
  // are registered. Without this push they would go to the global default context, not to the loop
  // run here.
  g_main_context_push_thread_default(context_);
  loop_ = g_main_loop_new(context_, FALSE);

  GError* err = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (address) {
    // A private connection, not the process's shared one, so closing it at the end leaves other
    // users of the session bus alone. The message-bus flag does the Hello handshake that gives it
    // a unique name, which owning names requires.
    bus_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &err);
    g_free(address);
  }
  GDBusNodeInfo* node = bus_ ? g_dbus_node_info_new_for_xml(kIntrospection, &err) : nullptr;
  if (!node) {
    std::lock_guard lock(mu_);
    failure_ = err ? err->message : "no session bus";
    if (err) g_error_free(err);
    cv_.notify_all();
  } else {
    // The empty setter slot suits the XML above, where every property is read-only.
    static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
    auto own = [&](const char* name, const char* path, GDBusInterfaceInfo* iface) {
      // The object is exported before its name is requested, so a client that sees the name appear
      // can already call it.
      g_dbus_connection_register_object(bus_, path, iface, &vtable, this, nullptr, nullptr);
      // Without the replace flag, a name held by another process stays there; the second callback
      // then runs and start() fails with that name in its reason.
      g_bus_own_name_on_connection(
          bus_, name, G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, gpointer data) {
            auto* self = static_cast<FakeDesktop*>(data);
            std::lock_guard lock(self->mu_);
            ++self->owned_;
            self->cv_.notify_all();
          },
          [](GDBusConnection*, const gchar* lost, gpointer data) {
            auto* self = static_cast<FakeDesktop*>(data);
            std::lock_guard lock(self->mu_);
            self->failure_ = std::string("could not own ") + lost;
            self->cv_.notify_all();
          },
          this, nullptr);
    };
    if (options_.watcher) own("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", node->interfaces[0]);
    if (options_.notifications) own("org.freedesktop.Notifications", "/org/freedesktop/Notifications", node->interfaces[1]);
    g_main_loop_run(loop_);
    g_dbus_node_info_unref(node);
  }
  if (bus_) {
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  g_main_loop_unref(loop_);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

void FakeDesktop::on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                            GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<FakeDesktop*>(data);
  const std::string m = method;
  if (m == "RegisterStatusNotifierItem") {
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    // Stored as sender, space, service. A unique bus name holds no space, so on_property can split
    // at the first one.
    const std::string item = std::string(sender) + " " + service;
    {
      // The lock ends with this block because emit() takes mu_ too, and the mutex is not
      // recursive.
      std::lock_guard lock(self->mu_);
      self->items_.push_back(item);
    }
    g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierItemRegistered", g_variant_new("(s)", service), nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    self->emit("registered " + item);
  } else if (m == "Notify") {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    gint32 timeout = 0;
    GVariant *actions = nullptr, *hints = nullptr;
    // The "&s" strings point into params and must not be freed, while the "@" values are new
    // references, released below. The replaced id is read but not used: a replacement is recorded
    // as a further notification with a new id.
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
    Notification n{app, summary, body, false, {}};
    {
      GVariantIter it;
      g_variant_iter_init(&it, actions);
      const gchar* a = nullptr;
      while (g_variant_iter_next(&it, "&s", &a)) n.actions.emplace_back(a);
    }
    // Clients use different keys for image data depending on the specification version they
    // follow. Only the presence of one counts; its content is not looked at.
    for (const char* key : {"image-data", "image_data", "icon_data"}) {
      if (GVariant* v = g_variant_lookup_value(hints, key, nullptr)) {
        n.has_image = true;
        g_variant_unref(v);
      }
    }
    g_variant_unref(actions);
    g_variant_unref(hints);
    guint32 id = 0;
    {
      std::lock_guard lock(self->mu_);
      self->notes_.push_back(n);
      // Ids are the list size after the append, so the first notification gets 1 and the third
      // gets 3. Nothing is removed from the list, so ids do not repeat.
      id = static_cast<guint32>(self->notes_.size());
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    // dump() without an indent escapes line breaks in the texts, so each event stays on one line.
    self->emit("notify " + nlohmann::json({{"id", id},
                                           {"actions", n.actions},
                                           {"app_name", n.app_name},
                                           {"summary", n.summary},
                                           {"body", n.body},
                                           {"has_image", n.has_image}})
                               .dump());
  } else if (m == "GetCapabilities") {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&b, "s", "body");
    if (self->options_.markup) g_variant_builder_add(&b, "s", "body-markup");
    if (self->options_.actions) g_variant_builder_add(&b, "s", "actions");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &b));
  } else if (m == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake-desktop", "vantrix", "1", "1.2"));
  } else {
    // Host registration and CloseNotification get an empty reply and change nothing here.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

GVariant* FakeDesktop::on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError**, gpointer data) {
  auto* self = static_cast<FakeDesktop*>(data);
  const std::string n = name;
  // True even if no host has registered, so items find a panel to show themselves in.
  if (n == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (n == "ProtocolVersion") return g_variant_new_int32(0);
  // What remains is the list of registered items. Each goes out without its sender: ":1.7
  // org.example.Item" becomes "org.example.Item".
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
  std::lock_guard lock(self->mu_);
  for (const auto& item : self->items_) g_variant_builder_add(&b, "s", item.substr(item.find(' ') + 1).c_str());
  return g_variant_builder_end(&b);
}

// Copies the listener under the lock but calls it after release, so it may itself call
// notifications() or registered_items() without deadlocking.
void FakeDesktop::emit(const std::string& line) {
  std::function<void(const std::string&)> f;
  {
    std::lock_guard lock(mu_);
    f = listener_;
  }
  if (f) f(line);
}

// Broadcasts the signal without checking that the id was ever handed out. Does nothing before
// there is a connection.
void FakeDesktop::invoke_action(uint32_t id, const std::string& action) {
  if (!bus_) return;
  g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                "ActionInvoked", g_variant_new("(us)", id, action.c_str()), nullptr);
  // Signals are queued for sending, so this waits until the queue is written out before returning.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

std::vector<std::string> FakeDesktop::registered_items() {
  std::lock_guard lock(mu_);
  return items_;
}

std::vector<Notification> FakeDesktop::notifications() {
  std::lock_guard lock(mu_);
  return notes_;
}

void FakeDesktop::on_event(std::function<void(const std::string&)> f) {
  std::lock_guard lock(mu_);
  listener_ = std::move(f);
}

// The condition is tested before the deadline, so even a zero limit gives it one try, and one that
// comes true during the last sleep still counts. It runs without mu_ held, so it may call the
// accessors above.
bool FakeDesktop::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testing_desktop
