// The tray of a started program as a panel sees it over the session bus: the menu in order
// with its labels in English and, after a language change, in Chinese; "quit" asks for exit
// code 0; a left click captures and a middle click pastes; the entries of features not
// built yet show a notification.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "hotkeys/app_actions.h"
#include "i18n/tray_hooks.h"
#include "platform/tests/bus_client.h"
#include "platform/tests/fake_desktop.h"
#include "platform/tests/main_context.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"
#include "tray/tray.h"

namespace tray {
namespace {

using testing_desktop::BusClient;
using testing_desktop::FakeDesktop;
using testing_desktop::MenuRow;
using testing_desktop::off_main;
using testing_desktop::serve_until;

std::vector<std::string> labels(const std::vector<MenuRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.type == "separator" ? "---" : r.label);
  return out;
}

TEST(TrayOnTheBus, MenuLabelsClicksAndQuit) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  TempHome home;
  FakeDesktop desktop;
  ASSERT_TRUE(desktop.start());

  std::vector<std::string> ran;
  hotkeys::actions::AppActions a;
  a.trigger_capture = [&](hotkeys::actions::Instant, const std::string& source) {
    ran.push_back("capture:" + source);
    return Status(kOk);
  };
  a.paste = [&] {
    ran.push_back("paste");
    return Status(kOk);
  };
  a.exit = [&](int code) { ran.push_back("exit:" + std::to_string(code)); };
  hotkeys::actions::install(std::move(a));

  hotkeys::StartupHotkeys registered;
  registered.capture_registered = "F1";
  ASSERT_EQ(build_tray(registered), kOk);
  ASSERT_TRUE(serve_until([&] { return !desktop.registered_items().empty(); }));
  const std::string item = desktop.registered_items()[0].substr(desktop.registered_items()[0].find(' ') + 1);

  BusClient bus;
  auto rows = off_main([&] { return bus.read_menu(item); });
  EXPECT_EQ(labels(rows), (std::vector<std::string>{"Screenshot\tF1", "Capture & Copy\tAlt + C", "Custom Capture",
                                                    "Edit Image…", "Paste\tF3", "Hide all pins\tShift + F3",
                                                    "Presentation mode", "Settings", "---", "Restart", "Quit"}));
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[6].toggle, 0);

  ASSERT_EQ(settings::update_settings([](settings::Settings& s) { s.language = "zh-CN"; }), kOk);
  i18n::refresh_tray_texts();
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  rows = off_main([&] { return bus.read_menu(item); });
  // No slot of this process holds a key, so no key shows after a refresh; the editor entry
  // keeps the text it was built with.
  EXPECT_EQ(labels(rows), (std::vector<std::string>{"截图", "截图并复制", "自定义截图", "Edit Image…", "贴图",
                                                    "隐藏全部贴图", "演示模式", "设置", "---", "重启", "退出"}));
  GVariant* tip = off_main([&] { return bus.item_property(item, "ToolTip"); });
  ASSERT_TRUE(tip);
  const gchar *title = nullptr, *body = nullptr;
  g_variant_get(tip, "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, &body);
  EXPECT_STREQ(title, "Vantrix — 快捷键被占用，请从托盘菜单截图");
  EXPECT_STREQ(body, "演示模式：隐藏图标 ｜ 浅色 ｜ 更换壁纸");
  g_variant_unref(tip);

  off_main([&] {
    EXPECT_TRUE(bus.click_icon(item, "Activate"));
    EXPECT_TRUE(bus.click_icon(item, "SecondaryActivate"));
    EXPECT_TRUE(bus.click_menu(item, rows[10].id));
    return 0;
  });
  ASSERT_TRUE(serve_until([&] { return ran.size() >= 3; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"capture:tray-click", "paste", "exit:0"}));

  // The entries of features this build lacks reach the desktop's notification service.
  hotkeys::actions::install({});
  off_main([&] {
    for (int row : {2, 3, 6}) EXPECT_TRUE(bus.click_menu(item, rows[row].id));
    return 0;
  });
  ASSERT_TRUE(serve_until([&] { return desktop.notifications().size() >= 3; }));
  const auto notes = desktop.notifications();
  ASSERT_EQ(notes.size(), 3u);
  const char* names[] = {"(not available yet: custom capture)", "(not available yet: the image editor)",
                         "(not available yet: presentation mode)"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(notes[i].summary, "Vantrix");
    EXPECT_NE(notes[i].body.find(names[i]), std::string::npos) << notes[i].body;
    EXPECT_TRUE(notes[i].has_image);
  }
}

}  // namespace
}  // namespace tray
