// The tray icon on a real session bus and X server: registered with a StatusNotifierWatcher,
// its menu read and clicked over dbusmenu, its clicks told apart, and the legacy tray used
// while no watcher runs.
#include "platform/tray_icon.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <optional>
#include <thread>

#include "fake_desktop.h"

namespace platform {
namespace {

using testing_desktop::FakeDesktop;

// Runs `f` on a helper thread while the main context serves the icon, so that blocking bus
// calls to the icon get answered.
template <class F>
auto off_main(F f) {
  std::optional<decltype(f())> out;
  std::atomic<bool> done{false};
  std::thread t([&] {
    out.emplace(f());
    done = true;
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  t.join();
  return std::move(*out);
}

// Serves the main context until `cond` holds or 5 s pass.
bool serve_until(const std::function<bool()>& cond) {
  const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!cond()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

// A private connection for the test's own calls, usable from any thread.
GDBusConnection* client_bus() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  return c;
}

GVariant* call(GDBusConnection* c, const std::string& dest, const char* path, const char* iface, const char* method,
               GVariant* args) {
  GError* err = nullptr;
  GVariant* r = g_dbus_connection_call_sync(c, dest.c_str(), path, iface, method, args, nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &err);
  if (err) {
    ADD_FAILURE() << method << ": " << err->message;
    g_error_free(err);
  }
  return r;
}

GVariant* property(GDBusConnection* c, const std::string& dest, const char* name) {
  GVariant* r = call(c, dest, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
  if (!r) return nullptr;
  GVariant* v = nullptr;
  g_variant_get(r, "(v)", &v);
  g_variant_unref(r);
  return v;
}

struct MenuRow {
  int id = 0;
  std::string type;
  std::string label;
  int toggle = -1;
};

std::vector<MenuRow> read_menu(GDBusConnection* c, const std::string& dest) {
  std::vector<MenuRow> rows;
  GVariant* r = call(c, dest, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                     g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  if (!r) return rows;
  guint32 revision = 0;
  GVariant* root = nullptr;
  g_variant_get(r, "(u@(ia{sv}av))", &revision, &root);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    MenuRow row;
    GVariant* props = nullptr;
    g_variant_get(child, "(i@a{sv}av)", &row.id, &props, nullptr);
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

RgbaImage solid(uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba) {
  RgbaImage img{w, h, {}};
  for (uint32_t i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), rgba.begin(), rgba.end());
  return img;
}

class TrayIconTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  TrayIconOptions options() {
    TrayIconOptions o;
    o.title = "Vantrix";
    o.tooltip = "Vantrix — press F1 to capture\nPresentation: Light";
    o.icon = solid(4, 4, {0x10, 0x20, 0x30, 0xFF});
    using K = TrayMenuEntry::Kind;
    o.menu = {{K::Item, "shot", "Screenshot\tF1"}, {K::CheckItem, "demo", "Presentation mode", true},
              {K::Separator, "", ""},              {K::Item, "quit", "Quit"}};
    o.on_menu = [this](const std::string& id) { menu_ids.push_back(id); };
    o.on_pointer = [this](const TrayPointerEvent& e) { pointers.push_back(e); };
    return o;
  }

  std::vector<std::string> menu_ids;
  std::vector<TrayPointerEvent> pointers;
};

TEST_F(TrayIconTest, RegistersWithTheWatcherAndServesMenuAndClicks) {
  FakeDesktop desktop;
  std::string why;
  ASSERT_TRUE(desktop.start(&why)) << why;
  auto made = create_tray_icon(options());
  ASSERT_TRUE(made.ok()) << made.error();
  auto icon = std::move(*made);
  ASSERT_TRUE(serve_until([&] { return !desktop.registered_items().empty(); }));
  ASSERT_TRUE(serve_until([&] { return icon->host() == TrayHost::StatusNotifier; }));
  const std::string item = desktop.registered_items()[0];
  const std::string dest = item.substr(item.find(' ') + 1);
  EXPECT_EQ(dest.rfind("org.kde.StatusNotifierItem-", 0), 0u);

  GDBusConnection* c = client_bus();
  auto rows = off_main([&] { return read_menu(c, dest); });
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].label, "Screenshot\tF1");
  EXPECT_EQ(rows[1].label, "Presentation mode");
  EXPECT_EQ(rows[1].toggle, 1);
  EXPECT_EQ(rows[2].type, "separator");
  EXPECT_EQ(rows[3].label, "Quit");

  // A click on an entry reaches the program with its id.
  off_main([&] {
    GVariant* r = call(c, dest, "/MenuBar", "com.canonical.dbusmenu", "Event",
                       g_variant_new("(isvu)", rows[3].id, "clicked", g_variant_new_int32(0), 0u));
    if (r) g_variant_unref(r);
    return 0;
  });
  ASSERT_TRUE(serve_until([&] { return !menu_ids.empty(); }));
  EXPECT_EQ(menu_ids, (std::vector<std::string>{"quit"}));

  // Left, middle: told apart. ContextMenu only opens the menu.
  off_main([&] {
    for (const char* m : {"Activate", "SecondaryActivate", "ContextMenu"}) {
      GVariant* r = call(c, dest, "/StatusNotifierItem", "org.kde.StatusNotifierItem", m, g_variant_new("(ii)", 5, 5));
      if (r) g_variant_unref(r);
    }
    return 0;
  });
  ASSERT_TRUE(serve_until([&] { return pointers.size() >= 2; }));
  ASSERT_EQ(pointers.size(), 2u);
  EXPECT_EQ(pointers[0].button, TrayButton::Left);
  EXPECT_EQ(pointers[1].button, TrayButton::Middle);

  // Changes show on the bus.
  ASSERT_EQ(icon->set_entry_text("shot", "Screenshot"), kOk);
  ASSERT_EQ(icon->set_entry_checked("demo", false), kOk);
  EXPECT_TRUE(icon->set_entry_text("nope", "x").has_value());
  ASSERT_EQ(icon->set_tooltip("First line\nSecond line"), kOk);
  ASSERT_EQ(icon->set_icon(solid(2, 1, {0x11, 0x22, 0x33, 0x44})), kOk);
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  rows = off_main([&] { return read_menu(c, dest); });
  EXPECT_EQ(rows[0].label, "Screenshot");
  EXPECT_EQ(rows[1].toggle, 0);

  GVariant* tip = off_main([&] { return property(c, dest, "ToolTip"); });
  ASSERT_TRUE(tip);
  const gchar *tip_title = nullptr, *tip_body = nullptr;
  g_variant_get(tip, "(&s@a(iiay)&s&s)", nullptr, nullptr, &tip_title, &tip_body);
  EXPECT_STREQ(tip_title, "First line");
  EXPECT_STREQ(tip_body, "Second line");
  g_variant_unref(tip);

  GVariant* pix = off_main([&] { return property(c, dest, "IconPixmap"); });
  ASSERT_TRUE(pix);
  ASSERT_EQ(g_variant_n_children(pix), 1u);
  gint32 w = 0, h = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pix, 0, "(ii@ay)", &w, &h, &bytes);
  gsize n = 0;
  const auto* argb = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  ASSERT_EQ(n, 8u);
  EXPECT_EQ((std::vector<uint8_t>(argb, argb + 4)), (std::vector<uint8_t>{0x44, 0x11, 0x22, 0x33}));  // ARGB
  g_variant_unref(bytes);
  g_variant_unref(pix);

  EXPECT_TRUE(icon->set_icon(RgbaImage{3, 3, {1, 2, 3}}).has_value());
  g_object_unref(c);
}

TEST_F(TrayIconTest, UsesTheLegacyTrayUntilAWatcherAppears) {
  auto made = create_tray_icon(options());
  ASSERT_TRUE(made.ok()) << made.error();
  auto icon = std::move(*made);
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(icon->host(), TrayHost::XEmbed);

  FakeDesktop desktop;
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(serve_until([&] { return icon->host() == TrayHost::StatusNotifier; }));
  EXPECT_EQ(desktop.registered_items().size(), 1u);
}

}  // namespace
}  // namespace platform
