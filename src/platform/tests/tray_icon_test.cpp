// The tray icon on a real session bus and X server: registered with a StatusNotifierWatcher,
// its menu read and clicked over dbusmenu, its clicks told apart, and the legacy tray used
// while no watcher runs.
#include "platform/tray_icon.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>


#include "bus_client.h"
#include "fake_desktop.h"
#include "main_context.h"

namespace platform {
namespace {

using testing_desktop::BusClient;
using testing_desktop::FakeDesktop;
using testing_desktop::off_main;
using testing_desktop::serve_until;

// Repeats the four bytes w × h times, so solid(2, 1, ...) gives the 8 bytes that an image of two
// pixels needs.
RgbaImage solid(uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba) {
  RgbaImage img{w, h, {}};
  for (uint32_t i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), rgba.begin(), rgba.end());
  return img;
}

// The callbacks built by options() capture this fixture and append to its two vectors. Each test
// keeps its icon as a local, so the icon is gone before the vectors its callbacks write to.
class TrayIconTest : public ::testing::Test {
 protected:
  // create_tray_icon needs an initialised toolkit. gtk_init_check reports a missing display as
  // false where gtk_init would end the process, so the suite fails with an ordinary assertion.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  TrayIconOptions options() {
    TrayIconOptions o;
    o.title = "Vantrix";
    o.tooltip = "Vantrix — press F1 to capture\nPresentation: Light";
    o.icon = solid(4, 4, {0x10, 0x20, 0x30, 0xFF});
    using K = TrayMenuEntry::Kind;
    // The check entry starts checked, which is why the first menu read expects toggle 1 and the
    // read after set_entry_checked expects 0.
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
  // Two separate conditions: the watcher has recorded an item, and the icon itself has changed its
  // host. The code below needs the first before it may index registered_items()[0].
  ASSERT_TRUE(serve_until([&] { return !desktop.registered_items().empty(); }));
  ASSERT_TRUE(serve_until([&] { return icon->host() == TrayHost::StatusNotifier; }));
  const std::string item = desktop.registered_items()[0];
  // The bus name is what follows the first space. Without a space, find gives npos, npos + 1 wraps
  // to 0 and the whole string is kept.
  const std::string dest = item.substr(item.find(' ') + 1);
  EXPECT_EQ(dest.rfind("org.kde.StatusNotifierItem-", 0), 0u);

  BusClient c;
  // The client's calls go through off_main, while the icon's own methods are called directly
  // because they must run on the main thread.
  auto rows = off_main([&] { return c.read_menu(dest); });
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].label, "Screenshot\tF1");
  EXPECT_EQ(rows[1].label, "Presentation mode");
  EXPECT_EQ(rows[1].toggle, 1);
  EXPECT_EQ(rows[2].type, "separator");
  EXPECT_EQ(rows[3].label, "Quit");

  // A click on an entry reaches the program with its id.
  ASSERT_TRUE(off_main([&] { return c.click_menu(dest, rows[3].id); })) << c.last_error();
  ASSERT_TRUE(serve_until([&] { return !menu_ids.empty(); }));
  EXPECT_EQ(menu_ids, (std::vector<std::string>{"quit"}));

  // Left, middle: told apart. ContextMenu only opens the menu.
  off_main([&] {
    for (const char* m : {"Activate", "SecondaryActivate", "ContextMenu"}) EXPECT_TRUE(c.click_icon(dest, m)) << m;
    return 0;
  });
  // Waits for at least two events and then demands exactly two, so an event from ContextMenu that
  // has arrived by then fails the test.
  ASSERT_TRUE(serve_until([&] { return pointers.size() >= 2; }));
  ASSERT_EQ(pointers.size(), 2u);
  EXPECT_EQ(pointers[0].button, TrayButton::Left);
  EXPECT_EQ(pointers[1].button, TrayButton::Middle);

  // Changes show on the bus.
  ASSERT_EQ(icon->set_entry_text("shot", "Screenshot"), kOk);
  ASSERT_EQ(icon->set_entry_checked("demo", false), kOk);
  // A Status holds a value when it carries an error, so has_value() here means that the unknown id
  // was refused.
  EXPECT_TRUE(icon->set_entry_text("nope", "x").has_value());
  ASSERT_EQ(icon->set_tooltip("First line\nSecond line"), kOk);
  ASSERT_EQ(icon->set_icon(solid(2, 1, {0x11, 0x22, 0x33, 0x44})), kOk);
  // Lets pending main loop work run before the bus is read again. FALSE keeps an iteration from
  // blocking when nothing is pending.
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  rows = off_main([&] { return c.read_menu(dest); });
  EXPECT_EQ(rows[0].label, "Screenshot");
  EXPECT_EQ(rows[1].toggle, 0);

  GVariant* tip = off_main([&] { return c.item_property(dest, "ToolTip"); });
  ASSERT_TRUE(tip);
  const gchar *tip_title = nullptr, *tip_body = nullptr;
  // The & formats borrow the strings from the variant, so tip may be released only after both
  // comparisons. The tooltip's first line arrives as the title and the rest as the body.
  g_variant_get(tip, "(&s@a(iiay)&s&s)", nullptr, nullptr, &tip_title, &tip_body);
  EXPECT_STREQ(tip_title, "First line");
  EXPECT_STREQ(tip_body, "Second line");
  g_variant_unref(tip);

  GVariant* pix = off_main([&] { return c.item_property(dest, "IconPixmap"); });
  ASSERT_TRUE(pix);
  ASSERT_EQ(g_variant_n_children(pix), 1u);
  gint32 w = 0, h = 0;
  GVariant* bytes = nullptr;
  // @ay hands out a reference of its own, so bytes needs its own unref besides that of pix.
  g_variant_get_child(pix, 0, "(ii@ay)", &w, &h, &bytes);
  gsize n = 0;
  const auto* argb = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  ASSERT_EQ(n, 8u);
  // The pixel went in as R 11, G 22, B 33, A 44 and must come out with the alpha moved to the
  // front.
  EXPECT_EQ((std::vector<uint8_t>(argb, argb + 4)), (std::vector<uint8_t>{0x44, 0x11, 0x22, 0x33}));  // ARGB
  g_variant_unref(bytes);
  g_variant_unref(pix);

  // A 3 × 3 image needs 36 bytes; three are refused.
  EXPECT_TRUE(icon->set_icon(RgbaImage{3, 3, {1, 2, 3}}).has_value());
}

TEST_F(TrayIconTest, UsesTheLegacyTrayUntilAWatcherAppears) {
  // No FakeDesktop exists yet, so the icon has to start without this test's watcher.
  auto made = create_tray_icon(options());
  ASSERT_TRUE(made.ok()) << made.error();
  auto icon = std::move(*made);
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(icon->host(), TrayHost::XEmbed);

  // Started while the icon lives, to show that it moves over without being created again. The
  // count of one shows that the move registered a single item.
  FakeDesktop desktop;
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(serve_until([&] { return icon->host() == TrayHost::StatusNotifier; }));
  EXPECT_EQ(desktop.registered_items().size(), 1u);
}

}  // namespace
}  // namespace platform
