/*
 * Publishes a tray icon as an object on the session bus and keeps it registered with the panel's
 * watcher. start() exports the object, then requests a bus name and watches for the watcher. Those
 * two events arrive in either order, and both lead to try_register(), which waits until it has
 * seen both. The reply reaches on_registered(), and set_registered() passes a change on to the
 * owner's host_changed callback. The panel pulls the icon and texts through on_get_property(), so
 * the setters store a value and then merely signal that it changed. The GLib callbacks carry a
 * plain pointer to the item, which is why the destructor has to detach each of them.
 */
#include "platform/linux/status_notifier_item.h"

#include <unistd.h>

#include <atomic>

#include <spdlog/spdlog.h>

namespace platform::linux_tray {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr int kRegisterTimeoutMs = 5000;

// GDBus checks incoming calls against this text. start() exports interfaces[0], so this interface
// must stay the first one. A new property that is not a string needs its own branch in
// on_get_property(), because names unknown there are answered with an empty string.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// An empty array has no child to take its type from, so the element type is given explicitly.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

StatusNotifierItem::StatusNotifierItem(std::string title, std::string menu_path, ItemCallbacks callbacks)
    : title_(std::move(title)), menu_path_(std::move(menu_path)), callbacks_(std::move(callbacks)) {
  // Shared by all items of the process, so that two of them never ask for the same name: with
  // process id 4120 the first gets the suffix -4120-1 and the second -4120-2.
  static std::atomic<int> counter{0};
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// Cancelling comes first, so that a registration still under way ends as cancelled and
// on_registered() leaves the item alone. The connection is released last because unregistering the
// object still uses it. The checks let this run after a start() that failed halfway or was never
// called.
StatusNotifierItem::~StatusNotifierItem() {
  if (cancel_) {
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
  }
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (owner_id_) g_bus_unown_name(owner_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  if (node_) g_dbus_node_info_unref(node_);
  if (bus_) g_object_unref(bus_);
}

Status StatusNotifierItem::start(const RgbaImage& icon, const std::string& tooltip) {
  icon_ = icon;
  tooltip_ = tooltip;
  GError* err = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus_) {
    // The message is copied before g_error_free() releases it.
    std::string why = err ? err->message : "no session bus";
    if (err) g_error_free(err);
    return why;
  }
  node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The null entry is the property setter: the introspection declares only readable properties.
  static const GDBusInterfaceVTable vtable = {on_method, on_get_property, nullptr, {}};
  // The object is exported before the name is requested, so whoever sees the name appear can
  // already read the properties. An id of 0 means failure.
  object_id_ = g_dbus_connection_register_object(bus_, kItemPath, node_->interfaces[0], &vtable, this, nullptr, &err);
  if (!object_id_) {
    std::string why = err ? err->message : "register_object failed";
    if (err) g_error_free(err);
    return why;
  }
  // Must exist before try_register() can run, since the registration call is tied to it.
  cancel_ = g_cancellable_new();
  owner_id_ = g_bus_own_name_on_connection(bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, on_name_acquired,
                                           nullptr, this, nullptr);
  // The watch also reports a watcher that is already running, so start-up and a later panel
  // restart take the same path.
  watch_id_ = g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, on_watcher_appeared,
                                             on_watcher_vanished, this, nullptr);
  return kOk;
}

// Stored before the signal goes out, because NewToolTip carries no text and the host reads the
// property again. Before start() nothing is sent, and start() replaces the text with its own
// argument.
void StatusNotifierItem::set_tooltip(const std::string& tooltip) {
  tooltip_ = tooltip;
  emit("NewToolTip");
}

void StatusNotifierItem::set_icon(const RgbaImage& icon) {
  icon_ = icon;
  emit("NewIcon");
}

void StatusNotifierItem::emit(const char* signal) {
  // The null destination broadcasts the signal. No arguments are attached, so this suits the
  // signals declared without any, not NewStatus.
  if (bus_ && object_id_) g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, signal, nullptr, nullptr);
}

// ARGB32 in network byte order, as the protocol asks.
GVariant* StatusNotifierItem::pixmap() const {
  // Without pixels the answer is a list with no pictures, not one picture of no bytes.
  if (icon_.pixels.empty()) return empty_pixmaps();
  std::vector<uint8_t> argb(icon_.pixels.size());
  // The bound stops before an incomplete last pixel, whose bytes stay zero.
  for (std::size_t i = 0; i + 3 < icon_.pixels.size(); i += 4) {
    // Alpha moves to the front: the bytes 10 20 30 FF become FF 10 20 30. Writing single bytes
    // gives the same order on little and big endian machines.
    argb[i] = icon_.pixels[i + 3];
    argb[i + 1] = icon_.pixels[i];
    argb[i + 2] = icon_.pixels[i + 1];
    argb[i + 3] = icon_.pixels[i + 2];
  }
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  // The @ inserts the finished byte array as it is and takes over its floating reference, so
  // nothing is unreferenced here.
  GVariant* one = g_variant_new("(ii@ay)", static_cast<gint32>(icon_.width), static_cast<gint32>(icon_.height), bytes);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
}

// The first line is the tooltip's title, the rest its body.
GVariant* StatusNotifierItem::tooltip_value() const {
  const auto nl = tooltip_.find('\n');
  const std::string head = tooltip_.substr(0, nl);
  // "Sync\n3 files" gives "Sync" and "3 files". Without a newline the head is the whole text, and
  // the test is needed because npos + 1 wraps to 0 and would repeat it as the body.
  const std::string rest = nl == std::string::npos ? "" : tooltip_.substr(nl + 1);
  return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), head.c_str(), rest.c_str());
}

// None of the declared methods returns a value, so one empty reply serves them all. Scroll, and a
// method whose callback is not set, have no further effect.
void StatusNotifierItem::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                   GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // Answer first: a handler may open a menu or start work that takes its time.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  const std::string m = method;
  if (m == "Activate" && self->callbacks_.activate) {
    self->callbacks_.activate();
  } else if (m == "SecondaryActivate" && self->callbacks_.secondary_activate) {
    self->callbacks_.secondary_activate();
  } else if (m == "ContextMenu" && self->callbacks_.context_menu) {
    gint32 x = 0, y = 0;
    g_variant_get(params, "(ii)", &x, &y);
    self->callbacks_.context_menu(x, y);
  }
}

// Each value must have the type that the introspection declares for its name. The values are
// returned floating and GDBus takes them over.
GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar* name, GError**, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string n = name;
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string("vantrix");
  if (n == "Title") return g_variant_new_string(self->title_.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  if (n == "IconPixmap") return self->pixmap();
  if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return empty_pixmaps();
  if (n == "ToolTip") return self->tooltip_value();
  // The menu is only ever opened on a right click; a left click is the primary action.
  if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  // menu_path_ has to be a valid object path, starting with a slash; GLib refuses to build the
  // value otherwise.
  if (n == "Menu") return g_variant_new_object_path(self->menu_path_.c_str());
  return g_variant_new_string("");  // the icon names and theme path: pictures come as pixmaps
}

void StatusNotifierItem::on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->name_owned_ = true;
  self->try_register();
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // Runs for each new watcher, which knows nothing of earlier registrations, so the item registers
  // again.
  self->watcher_present_ = true;
  self->try_register();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcher_present_ = false;
  // Also at start when no watcher runs: the owner then shows its fallback.
  self->registered_ = false;
  // Calls the owner directly, since set_registered(false) would stay silent at start, when
  // registered_ is already false.
  if (self->callbacks_.host_changed) self->callbacks_.host_changed(false);
}

void StatusNotifierItem::try_register() {
  // Whichever of the two events comes second gets past this line and sends the call.
  if (!name_owned_ || !watcher_present_) return;
  g_dbus_connection_call(bus_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kRegisterTimeoutMs,
                         cancel_, on_registered, this);
}

void StatusNotifierItem::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  GError* err = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &err);
  if (reply) g_variant_unref(reply);
  // Tested before data is touched: after a cancel it points to a destroyed item.
  if (err && g_error_matches(err, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(err);  // the item is gone
    return;
  }
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (err) {
    spdlog::warn("[托盘] 向 StatusNotifierWatcher 注册托盘图标失败，改用传统托盘: {}", err->message);
    g_error_free(err);
    self->set_registered(false);
    return;
  }
  // The watcher may have vanished while its reply was on the way; a late success then must not
  // count as registered.
  self->set_registered(self->watcher_present_);
}

void StatusNotifierItem::set_registered(bool yes) {
  if (registered_ == yes) return;
  // Stored before the callback runs, so an owner that asks registered() from inside it gets the
  // new value.
  registered_ = yes;
  if (callbacks_.host_changed) callbacks_.host_changed(yes);
}

}  // namespace platform::linux_tray
