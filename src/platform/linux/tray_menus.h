#pragma once
// The tray menu twice over: exported on the session bus through dbusmenu for panels that
// draw it themselves, and as a GTK menu for the legacy tray and for panels that ask the
// program to open it. Both are built from one list of entries and change together.
#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/tray_icon.h"

namespace platform::linux_tray {

inline constexpr const char* kMenuPath = "/MenuBar";

class TrayMenus {
 public:
  TrayMenus(const std::vector<TrayMenuEntry>& entries, bool right_to_left,
            std::function<void(const std::string&)> on_menu);
  ~TrayMenus();
  TrayMenus(const TrayMenus&) = delete;
  TrayMenus& operator=(const TrayMenus&) = delete;

  Status set_text(std::string_view id, const std::string& text);
  Status set_checked(std::string_view id, bool checked);

  // Opens the GTK menu at the pointer; `trigger` is the event that asked for it, if any.
  void popup(const GdkEvent* trigger);
  GtkMenu* gtk_menu() const { return gtk_menu_; }

 private:
  struct Entry {
    TrayMenuEntry data;
    DbusmenuMenuitem* bus_item = nullptr;
    GtkWidget* gtk_item = nullptr;
    TrayMenus* owner = nullptr;
  };
  Entry* find(std::string_view id);
  static void on_bus_activated(DbusmenuMenuitem*, guint, gpointer entry);
  static void on_gtk_activated(GtkMenuItem*, gpointer entry);
  static void set_gtk_mark(Entry* e);

  std::vector<Entry*> entries_;
  std::function<void(const std::string&)> on_menu_;
  DbusmenuServer* server_ = nullptr;
  DbusmenuMenuitem* root_ = nullptr;
  GtkMenu* gtk_menu_ = nullptr;
};

}  // namespace platform::linux_tray
