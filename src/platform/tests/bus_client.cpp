/*
 * Plays the panel's side of the tray protocols for tests. Each request goes through call, which
 * returns a reply the caller must unref, or null with the reason in error_. A later success does
 * not clear error_, so read it right after a failure. A constructor that finds no bus stays
 * silent, and the first request reports it.
 */
#include "bus_client.h"

namespace testing_desktop {

BusClient::BusClient() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!address) return;
  // Built from the address because g_bus_get_sync would return the connection shared by the whole
  // process. The message-bus flag makes GDBus send the Hello that a bus expects before anything
  // else.
  bus_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
}

BusClient::~BusClient() {
  if (bus_) g_object_unref(bus_);
}

GVariant* BusClient::call(const std::string& dest, const char* path, const char* iface, const char* method,
                          GVariant* args) {
  if (!bus_) {
    error_ = "no session bus";
    // The arguments arrive as a floating reference that the D-Bus call would have consumed; on
    // this path they must be sunk and released here.
    if (args) g_variant_unref(g_variant_ref_sink(args));
    return nullptr;
  }
  GError* err = nullptr;
  // The limit is 3000 ms, so an item that never answers fails the request instead of hanging the
  // test.
  GVariant* r = g_dbus_connection_call_sync(bus_, dest.c_str(), path, iface, method, args, nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &err);
  if (err) {
    error_ = std::string(method) + ": " + err->message;
    g_error_free(err);
  }
  return r;
}

std::vector<MenuRow> BusClient::read_menu(const std::string& item) {
  std::vector<MenuRow> rows;
  // Asks for everything below the root entry 0: depth -1 means no limit, and an empty name list
  // means all properties.
  GVariant* r = call(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                     g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  if (!r) return rows;
  // The reply is a revision followed by the root entry, and an entry is its id, properties and
  // children. Only the root's direct children become rows.
  GVariant* root = g_variant_get_child_value(r, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    MenuRow row;
    GVariant* props = nullptr;
    g_variant_get(child, "(i@a{sv}av)", &row.id, &props, nullptr);
    // "&s" lends a pointer into props, so the text is copied into the row before props is
    // released. A missing property leaves the row's default, such as -1 for toggle.
    const gchar* s = nullptr;
    if (g_variant_lookup(props, "label", "&s", &s)) row.label = s;
    if (g_variant_lookup(props, "type", "&s", &s)) row.type = s;
    g_variant_lookup(props, "toggle-state", "i", &row.toggle);
    rows.push_back(row);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(r);
  return rows;
}

bool BusClient::click_menu(const std::string& item, int id) {
  GVariant* r = call(item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
  // True means the item answered the call, not that the entry's action has finished.
  if (!r) return false;
  g_variant_unref(r);
  return true;
}

bool BusClient::click_icon(const std::string& item, const char* method) {
  GVariant* r = call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", 5, 5));
  if (!r) return false;
  g_variant_unref(r);
  return true;
}

GVariant* BusClient::item_property(const std::string& item, const char* name) {
  GVariant* r = call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
  if (!r) return nullptr;
  GVariant* v = nullptr;
  // Unpacking gives v a reference of its own, which outlives the reply and passes to the caller.
  g_variant_get(r, "(v)", &v);
  g_variant_unref(r);
  return v;
}

}  // namespace testing_desktop
