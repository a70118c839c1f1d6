#pragma once
// The StatusNotifierItem object of the tray icon on the session bus, and its registration
// with the panel's StatusNotifierWatcher (again whenever a watcher appears).
#include <gio/gio.h>

#include <functional>
#include <string>

#include "common/result.h"
#include "platform/tray_icon.h"

namespace platform::linux_tray {

struct ItemCallbacks {
  std::function<void()> activate;            // the panel's primary action: a left click
  std::function<void()> secondary_activate;  // a middle click
  std::function<void(int x, int y)> context_menu;  // hosts that do not read the menu
  std::function<void(bool)> host_changed;    // registered with a watcher, or no longer
};

class StatusNotifierItem {
 public:
  StatusNotifierItem(std::string title, std::string menu_path, ItemCallbacks callbacks);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Exports the object and starts watching for a watcher; an error text without a bus.
  Status start(const RgbaImage& icon, const std::string& tooltip);

  void set_tooltip(const std::string& tooltip);
  void set_icon(const RgbaImage& icon);
  bool registered() const { return registered_; }

 private:
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError**, gpointer self);
  static void on_name_acquired(GDBusConnection*, const gchar*, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);

  void try_register();
  void set_registered(bool yes);
  void emit(const char* signal);
  GVariant* pixmap() const;
  GVariant* tooltip_value() const;

  std::string title_;
  std::string menu_path_;
  ItemCallbacks callbacks_;
  std::string bus_name_;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  GCancellable* cancel_ = nullptr;
  unsigned object_id_ = 0, owner_id_ = 0, watch_id_ = 0;
  bool name_owned_ = false, watcher_present_ = false, registered_ = false;
  RgbaImage icon_;
  std::string tooltip_;
};

}  // namespace platform::linux_tray
