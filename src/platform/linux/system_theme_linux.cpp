// The colour preference of the desktop: the XDG desktop portal's "color-scheme" when a
// portal answers, else GNOME's interface settings (colour scheme, then a theme name ending
// in "-dark").
#include <gio/gio.h>

#include <cctype>
#include <memory>
#include <string>

#include "platform/system_theme.h"

namespace platform {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
// In milliseconds. It bounds the blocking portal call, so a portal that hangs costs half a second
// before GNOME's settings are tried.
constexpr int kPortalTimeoutMs = 500;

// None stands both for a source that did not answer and for one that states no preference; either
// way the next source is asked.
enum class Scheme { None, Dark, Light };

// The portal's value: 0 no preference, 1 prefer dark, 2 prefer light. Older portals wrap
// the value in one more variant.
Scheme portal_scheme() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return Scheme::None;
  // NO_AUTO_START keeps this read from launching a portal that is not running: the call then
  // fails, reply is null and the result is None.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, kPortalSettings, "Read",
      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kPortalTimeoutMs, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return Scheme::None;
  GVariant* v = nullptr;
  g_variant_get(reply, "(v)", &v);
  // g_variant_get has already opened the outer variant. A reply of (<uint32 1>) arrives here as
  // uint32 1 and skips the loop, while (<<uint32 1>>) arrives as <uint32 1> and takes one turn.
  // The inner value carries its own reference, so the wrapper can be released first.
  while (v && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(v);
    g_variant_unref(v);
    v = inner;
  }
  Scheme out = Scheme::None;
  if (v && g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) {
    const uint32_t n = g_variant_get_uint32(v);
    out = n == 1 ? Scheme::Dark : n == 2 ? Scheme::Light : Scheme::None;
  }
  if (v) g_variant_unref(v);
  g_variant_unref(reply);
  return out;
}

// Returns a reference the caller owns, or null. The schema is looked up first because
// g_settings_new aborts the process when the schema is not installed.
GSettings* interface_settings() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE);
  if (!schema) return nullptr;
  g_settings_schema_unref(schema);
  return g_settings_new(kInterfaceSchema);
}

// Reading a key the schema lacks aborts the process, so gsettings_scheme asks here before each
// read.
bool has_key(GSettings* s, const char* key) {
  GSettingsSchema* schema = nullptr;
  g_object_get(s, "settings-schema", &schema, nullptr);
  const bool yes = schema && g_settings_schema_has_key(schema, key);
  if (schema) g_settings_schema_unref(schema);
  return yes;
}

Scheme gsettings_scheme() {
  GSettings* s = interface_settings();
  if (!s) return Scheme::None;
  Scheme out = Scheme::None;
  if (has_key(s, "color-scheme")) {
    gchar* scheme = g_settings_get_string(s, "color-scheme");
    if (g_strcmp0(scheme, "prefer-dark") == 0) out = Scheme::Dark;
    if (g_strcmp0(scheme, "prefer-light") == 0) out = Scheme::Light;
    g_free(scheme);
  }
  // Reached when the colour scheme key is missing or holds neither preference. A theme name can
  // only yield Dark: "Adwaita-dark" is lowered and its last five characters match, while other
  // names leave None.
  if (out == Scheme::None && has_key(s, "gtk-theme")) {
    gchar* theme = g_settings_get_string(s, "gtk-theme");
    std::string name = theme ? theme : "";
    g_free(theme);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, "-dark") == 0) out = Scheme::Dark;
  }
  g_object_unref(s);
  return out;
}

// The first parameter is the setting's namespace, borrowed from params and not to be freed. The
// key is not looked at, so a change to another appearance setting also runs the callback, which
// gets no value and has to read the theme again.
void on_portal_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                      gpointer data) {
  const gchar* ns = nullptr;
  g_variant_get_child(params, 0, "&s", &ns);
  if (g_strcmp0(ns, "org.freedesktop.appearance") != 0) return;
  (*static_cast<std::function<void()>*>(data))();
}

void on_gsettings_changed(GSettings*, gchar*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }

}  // namespace

// Dark gives 0 in both fields; Light and None both give 1, so a desktop that says nothing counts
// as light.
LightTheme read_system_light_theme() {
  Scheme s = portal_scheme();
  if (s == Scheme::None) s = gsettings_scheme();
  const uint32_t light = s == Scheme::Dark ? 0 : 1;
  return LightTheme{light, light};
}

// Either source is enough for success. Both watches share one callback, so a single change of
// theme may run it twice.
Status watch_system_theme(std::function<void()> changed) {
  // Lives as long as the process: the watches below are never removed.
  auto* callback = new std::function<void()>(std::move(changed));
  bool watching = false;
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_signal_subscribe(bus, kPortalName, kPortalSettings, "SettingChanged", kPortalPath, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, on_portal_signal, callback, nullptr);
    watching = true;  // the connection stays referenced by the subscription
  }
  if (GSettings* s = interface_settings()) {
    g_signal_connect(s, "changed", G_CALLBACK(on_gsettings_changed), callback);
    watching = true;  // kept for the life of the process
  }
  if (!watching) return "没有会话总线，也没有 GNOME 界面设置";
  return kOk;
}

}  // namespace platform
