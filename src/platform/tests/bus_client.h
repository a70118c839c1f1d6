#pragma once
// What a panel does with a tray icon over the session bus, as blocking calls from a test
// thread: read the menu, click an entry, click the icon, read a property.
#include <gio/gio.h>

#include <string>
#include <vector>

namespace testing_desktop {

struct MenuRow {
  int id = 0;
  std::string type;   // "separator" or empty
  std::string label;
  int toggle = -1;    // check mark: 1, 0, or -1 when not a check item
};

class BusClient {
 public:
  BusClient();  // a private connection, usable from any thread
  ~BusClient();
  BusClient(const BusClient&) = delete;
  BusClient& operator=(const BusClient&) = delete;

  // `item` is the item's bus name as the watcher received it.
  std::vector<MenuRow> read_menu(const std::string& item);
  bool click_menu(const std::string& item, int id);
  // "Activate", "SecondaryActivate" or "ContextMenu".
  bool click_icon(const std::string& item, const char* method);
  // A new reference, or nullptr.
  GVariant* item_property(const std::string& item, const char* name);

  const std::string& last_error() const { return error_; }

 private:
  GVariant* call(const std::string& dest, const char* path, const char* iface, const char* method, GVariant* args);
  GDBusConnection* bus_ = nullptr;
  std::string error_;
};

}  // namespace testing_desktop
