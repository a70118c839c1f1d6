// The preferences of the GSettings desktops. Each desktop names its own schemas; a key
// whose schema is not installed is simply not there, and the part it serves reads
// unsupported. Values are kept in GVariant text form with their type, so that putting them
// back writes exactly what was there (a key the user never set is reset, not pinned to
// its default).
#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/linux/desktop_backends.h"

namespace platform::linux_desktop {
namespace {

// A null schema marks a key the desktop does not have. lookup() tests for it before the name is
// used, so pass a Key through has() before building its key_name().
struct Key {
  const char* schema;
  const char* name;
};

// The keys of one desktop; a null schema is a part that desktop does not have.
struct Flavour {
  // The tables below fill these fields by position, so a new or moved field has to be changed in
  // each of them.
  Key color_scheme;  // "default" / "prefer-dark"
  Key gtk_theme;     // used when the desktop has no colour scheme
  Key picture;       // the wallpaper (a URI; MATE keeps a path)
  Key picture_dark;  // the wallpaper of the dark look, when the desktop keeps one
  Key picture_options;
  Key icons;          // bool
  Key panel_autohide;  // Cinnamon's "panel-id:bool" list
};

constexpr Key kNone{nullptr, nullptr};

// set_dark() recognises GNOME by the address of this object, so stores refer to it and must not
// hold a copy.
const Flavour kGnome{
    {"org.gnome.desktop.interface", "color-scheme"},
    {"org.gnome.desktop.interface", "gtk-theme"},
    {"org.gnome.desktop.background", "picture-uri"},
    {"org.gnome.desktop.background", "picture-uri-dark"},
    {"org.gnome.desktop.background", "picture-options"},
    {"org.gnome.desktop.background", "show-desktop-icons"},
    kNone,
};

const Flavour kCinnamon{
    {"org.x.apps.portal", "color-scheme"},
    {"org.cinnamon.desktop.interface", "gtk-theme"},
    {"org.cinnamon.desktop.background", "picture-uri"},
    kNone,
    {"org.cinnamon.desktop.background", "picture-options"},
    {"org.nemo.desktop", "show-desktop-icons"},
    {"org.cinnamon", "panels-autohide"},
};

const Flavour kMate{
    kNone,
    {"org.mate.interface", "gtk-theme"},
    {"org.mate.background", "picture-filename"},
    kNone,
    {"org.mate.background", "picture-options"},
    {"org.mate.background", "show-desktop-icons"},
    kNone,
};

// Releases a GLib reference at the end of the scope, on early returns too. It takes over the
// reference it is given, and copying is disabled because two owners would release it twice.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p = nullptr;
  Owned() = default;
  explicit Owned(T* v) : p(v) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (p) Free(p);
  }
};
// g_object_unref takes an untyped pointer and does not fit the template's Free parameter, so this
// gives it the GSettings type.
void unref_object(GSettings* s) { g_object_unref(s); }
using Settings = Owned<GSettings, unref_object>;
using Variant = Owned<GVariant, g_variant_unref>;
using SchemaKey = Owned<GSettingsSchemaKey, g_settings_schema_key_unref>;
using Schema = Owned<GSettingsSchema, g_settings_schema_unref>;

std::string key_name(const Key& k) { return std::string(k.schema) + " " + k.name; }

// The schema when it is installed and holds the key.
GSettingsSchema* lookup(const Key& k) {
  if (!k.schema) return nullptr;
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, k.schema, TRUE);
  if (schema && !g_settings_schema_has_key(schema, k.name)) {
    g_settings_schema_unref(schema);
    return nullptr;
  }
  return schema;
}

// The gate before every g_settings_new here: GLib ends the whole process when asked for a schema
// that is not installed.
bool has(const Key& k) {
  Schema s(lookup(k));
  return s.p != nullptr;
}

// Nothing is returned both for a key that is not there and for one that holds another type.
std::optional<std::string> get_string(const Key& k) {
  if (!has(k)) return std::nullopt;
  Settings s(g_settings_new(k.schema));
  Variant v(g_settings_get_value(s.p, k.name));
  if (!g_variant_is_of_type(v.p, G_VARIANT_TYPE_STRING)) return std::nullopt;
  return std::string(g_variant_get_string(v.p, nullptr));
}

std::string not_writable(const Key& k) { return "设置项不可写: " + key_name(k); }

// Call only after has(k). The value is a freshly made, floating GVariant, which
// g_settings_set_value takes over, so callers do not release it.
Status write_value(const Key& k, GVariant* value) {
  Settings s(g_settings_new(k.schema));
  if (!g_settings_set_value(s.p, k.name, value)) return not_writable(k);
  // Writes are queued by GSettings. The sync waits until they have been handed to the backend, so
  // they are not lost if the process ends soon after.
  g_settings_sync();
  return kOk;
}

Status write_string(const Key& k, const std::string& text) {
  if (!has(k)) return unsupported_text(k.name);
  // An enum key takes its nick as a plain string.
  return write_value(k, g_variant_new_string(text.c_str()));
}

// The key's default value as the schema gives it.
std::optional<std::string> default_string(const Key& k) {
  Schema schema(lookup(k));
  if (!schema.p) return std::nullopt;
  SchemaKey key(g_settings_schema_get_key(schema.p, k.name));
  Variant v(g_settings_schema_key_get_default_value(key.p));
  if (!g_variant_is_of_type(v.p, G_VARIANT_TYPE_STRING)) return std::nullopt;
  return std::string(g_variant_get_string(v.p, nullptr));
}

// Ignores the case of the last five characters: "Mint-Y-Dark" and "Adwaita-dark" match, while
// "Dark" is too short.
bool ends_with_dark(const std::string& name) {
  if (name.size() < 5) return false;
  std::string tail = name.substr(name.size() - 5);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == "-dark";
}

bool theme_installed(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const char* home = g_get_home_dir();
  for (const fs::path& dir : {fs::path("/usr/share/themes"), fs::path(home ? home : "") / ".themes",
                             fs::path(g_get_user_data_dir()) / "themes"}) {
    // With the error code overload a directory that is missing or unreadable counts as not
    // installed instead of throwing.
    if (fs::is_directory(dir / name, ec)) return true;
  }
  return false;
}

// The dark twin of a theme name ("Mint-Y" → "Mint-Y-Dark"), or Adwaita's.
std::string dark_theme_of(const std::string& name) {
  // A name that is dark already is kept, so asking for dark twice does not add a second suffix.
  if (ends_with_dark(name)) return name;
  for (const char* suffix : {"-dark", "-Dark"}) {
    if (theme_installed(name + suffix)) return name + suffix;
  }
  return "Adwaita-dark";
}

std::string light_theme_of(const std::string& name) {
  return ends_with_dark(name) ? name.substr(0, name.size() - 5) : name;
}

// Serves each part from the keys in one Flavour. Callers save() a part before changing it and hand
// the same map to put_back(); the entries are named "schema key", as key_name() builds them. The
// store caches nothing and opens the settings anew on each call.
class GSettingsStore final : public PreferenceStore {
 public:
  explicit GSettingsStore(const Flavour& f) : f_(f) {}

  DesktopCapabilities capabilities() override {
    DesktopCapabilities c;
    c.theme = has(f_.color_scheme) || has(f_.gtk_theme);
    c.wallpaper = has(f_.picture);
    c.icons = has(f_.icons);
    c.panel_autohide = has(f_.panel_autohide);
    return c;
  }

  Result<SavedValues> save(DesktopPart part) override {
    SavedValues out;
    for (const Key& k : keys_of(part)) {
      if (!has(k)) continue;
      Settings s(g_settings_new(k.schema));
      // Only a value the user set is returned, not the default. Null means the key is at its
      // default, and the empty text records that for put_back().
      Variant v(g_settings_get_user_value(s.p, k.name));
      if (!v.p) {
        out[key_name(k)] = "";
        continue;
      }
      // TRUE adds type annotations where the text alone would be ambiguous, such as "uint32 5". A
      // string is printed with its quotes, so even an empty one gives '' and cannot be mistaken
      // for the unset mark.
      gchar* text = g_variant_print(v.p, TRUE);
      out[key_name(k)] = text;
      g_free(text);
    }
    return out;
  }

  Status put_back(DesktopPart part, const SavedValues& values) override {
    // Goes by this desktop's keys and not by the map, so entries of other parts or desktops are
    // ignored. The first failure ends the loop, and keys before it stay restored.
    for (const Key& k : keys_of(part)) {
      // A setting this desktop lacks has no name, and nothing of it was saved.
      if (!has(k)) continue;
      auto it = values.find(key_name(k));
      if (it == values.end()) continue;
      Settings s(g_settings_new(k.schema));
      if (it->second.empty()) {
        g_settings_reset(s.p, k.name);
        continue;
      }
      GError* err = nullptr;
      // No expected type is passed, because the annotations written by save() carry it.
      GVariant* v = g_variant_parse(nullptr, it->second.c_str(), nullptr, nullptr, &err);
      if (!v) {
        std::string why = err ? err->message : "";
        if (err) g_error_free(err);
        return "还原设置项失败: " + key_name(k) + ": " + why;
      }
      g_variant_ref_sink(v);
      Variant owned(v);
      if (!g_settings_set_value(s.p, k.name, v)) return not_writable(k);
    }
    g_settings_sync();
    return kOk;
  }

  std::optional<bool> icons_visible() override {
    if (!has(f_.icons)) return std::nullopt;
    Settings s(g_settings_new(f_.icons.schema));
    return g_settings_get_boolean(s.p, f_.icons.name) != FALSE;
  }

  Status set_icons_visible(bool visible) override {
    if (!has(f_.icons)) return unsupported_text("icons");
    return write_value(f_.icons, g_variant_new_boolean(visible));
  }

  std::optional<bool> dark() override {
    // The colour scheme decides whenever it can be read, and any value other than "prefer-dark"
    // counts as light. The theme name is consulted only without a scheme, as on MATE.
    if (auto scheme = get_string(f_.color_scheme)) return *scheme == "prefer-dark";
    if (auto theme = get_string(f_.gtk_theme)) return ends_with_dark(*theme);
    return std::nullopt;
  }

  Status set_dark(bool dark) override {
    if (has(f_.color_scheme)) {
      if (auto err = write_string(f_.color_scheme, dark ? "prefer-dark" : "default")) return err;
      // A desktop that also names a theme (Cinnamon) shows the scheme only through it.
      if (&f_ == &kGnome) return kOk;
    }
    // Reached by Cinnamon after its scheme is written, and by desktops without a scheme. If no
    // theme can be read, a written scheme is enough for success.
    auto theme = get_string(f_.gtk_theme);
    if (!theme) {
      if (has(f_.color_scheme)) return kOk;
      return unsupported_text("theme");
    }
    return write_string(f_.gtk_theme, dark ? dark_theme_of(*theme) : light_theme_of(*theme));
  }

  Status set_stock_wallpaper(bool dark) override {
    if (!has(f_.picture)) return unsupported_text("wallpaper");
    // The desktop's own defaults are its stock wallpapers.
    std::optional<std::string> picture = dark && has(f_.picture_dark) ? default_string(f_.picture_dark)
                                                                       : default_string(f_.picture);
    if (!picture || picture->empty()) return "设置壁纸失败: 桌面没有自带壁纸";
    if (auto err = write_string(f_.picture, *picture)) return "设置壁纸失败: " + *err;
    // The same picture goes into both keys, so it shows whichever of the two looks the desktop is
    // using.
    if (has(f_.picture_dark)) {
      if (auto err = write_string(f_.picture_dark, *picture)) return "设置壁纸失败: " + *err;
    }
    // The placement goes back to its default too, since one chosen for the user's own picture may
    // not suit the stock one.
    if (auto options = default_string(f_.picture_options)) {
      if (auto err = write_string(f_.picture_options, *options)) return "设置壁纸失败: " + *err;
    }
    return kOk;
  }

  Status set_panel_autohide(bool autohide) override {
    if (!has(f_.panel_autohide)) return unsupported_text("panel");
    Settings s(g_settings_new(f_.panel_autohide.schema));
    gchar** entries = g_settings_get_strv(s.p, f_.panel_autohide.name);
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE_STRING_ARRAY);
    // Keeps each panel's id and replaces what follows the colon. With autohide on, "1:false" and
    // "2:true" become "1:true" and "2:true". An entry without a colon is taken as a bare id, and
    // an empty list stays empty.
    for (gchar** e = entries; e && *e; ++e) {
      std::string entry = *e;
      const auto colon = entry.find(':');
      const std::string id = colon == std::string::npos ? entry : entry.substr(0, colon);
      g_variant_builder_add(&b, "s", (id + (autohide ? ":true" : ":false")).c_str());
    }
    g_strfreev(entries);
    return write_value(f_.panel_autohide, g_variant_builder_end(&b));
  }

 private:
  // The list may hold keys with a null schema, so callers filter with has(). Its order is the
  // order in which put_back() writes.
  std::vector<Key> keys_of(DesktopPart part) const {
    switch (part) {
      case DesktopPart::theme: return {f_.color_scheme, f_.gtk_theme};
      case DesktopPart::wallpaper: return {f_.picture, f_.picture_dark, f_.picture_options};
      case DesktopPart::icons: return {f_.icons};
      case DesktopPart::panel_autohide: return {f_.panel_autohide};
    }
    return {};
  }

  // A reference, so the Flavour must outlive the store. The three tables are static and do.
  const Flavour& f_;
};

// Compares whole entries of the colon-separated list: "ubuntu:GNOME" names GNOME, but a longer
// word that merely contains a name does not match. Only the list is upper-cased, so name must be
// given in capitals.
bool names(const std::string& desktops, const char* name) {
  std::string upper = desktops;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  std::size_t start = 0;
  while (start <= upper.size()) {
    const auto end = upper.find(':', start);
    if (upper.substr(start, end == std::string::npos ? std::string::npos : end - start) == name) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::unique_ptr<PreferenceStore> make_gsettings_store(const std::string& current_desktop) {
  if (names(current_desktop, "X-CINNAMON") || names(current_desktop, "CINNAMON")) {
    return std::make_unique<GSettingsStore>(kCinnamon);
  }
  if (names(current_desktop, "MATE")) return std::make_unique<GSettingsStore>(kMate);
  // Also the answer for an empty or unknown list. If GNOME's schemas are missing as well, has()
  // makes each part read unsupported.
  return std::make_unique<GSettingsStore>(kGnome);
}

}  // namespace platform::linux_desktop
