/*
 * Drives the tray's start-up, refresh and event handlers against a fake icon and reads back what
 * reached it. The fixture installs actions that append a word to a list, and a factory that hands
 * the tray a fake writing into a shared record. A test builds the tray, changes settings or sends
 * an event, then compares the record or the list. Actions and hot-key slots belong to the process,
 * so the fixture resets the slots before a test and clears the actions after it.
 */
#include "tray/tray.h"

#include <gtest/gtest.h>

#include <map>

#include "hotkeys/registration.h"
#include "platform/null_global_hotkeys.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "logo/icon_pictures.h"

namespace tray {
namespace {

// Records what the tray does to its icon.
struct IconRecord {
  platform::TrayIconOptions options;
  // Holds texts set after creation, by entry id. The texts the menu was built with are in
  // options.menu, so an id missing here means that the entry was not refreshed.
  std::map<std::string, std::string> texts;
  std::map<std::string, bool> checks;
  std::string tooltip;
  platform::RgbaImage icon;
  // Counts set_icon calls. The picture passed in the options at creation is not counted.
  int icon_sets = 0;
};

// Stands in for the real icon. It shares ownership of its record because the tray's handles can
// keep the icon after the fixture is gone, and a plain pointer would then dangle.
class FakeTrayIcon : public platform::TrayIcon {
 public:
  explicit FakeTrayIcon(std::shared_ptr<IconRecord> r) : r_(std::move(r)) {}
  Status set_entry_text(std::string_view id, const std::string& text) override {
    r_->texts[std::string(id)] = text;
    return kOk;
  }
  Status set_entry_checked(std::string_view id, bool checked) override {
    r_->checks[std::string(id)] = checked;
    return kOk;
  }
  Status set_tooltip(const std::string& tooltip) override {
    r_->tooltip = tooltip;
    return kOk;
  }
  Status set_icon(const platform::RgbaImage& icon) override {
    r_->icon = icon;
    ++r_->icon_sets;
    return kOk;
  }
  platform::TrayHost host() const override { return platform::TrayHost::StatusNotifier; }

 private:
  std::shared_ptr<IconRecord> r_;
};

class Tray : public ::testing::Test {
 protected:
  Tray() {
    hotkeys::actions::AppActions a;
    // Runs a spawned task at once, so its effects are in place when the handler returns and the
    // tests need no waiting.
    a.spawn = [](std::function<void()> task) { task(); };
    a.trigger_capture = [this](hotkeys::actions::Instant, const std::string& source) {
      ran.push_back("capture:" + source);
      return Status(kOk);
    };
    a.trigger_capture_copy = [this](hotkeys::actions::Instant, const std::string& source) {
      ran.push_back("capture_copy:" + source);
      return Status(kOk);
    };
    a.open_custom_shot = [this] { ran.push_back("custom_shot"); };
    a.open_editor = [this] { ran.push_back("editor"); };
    a.paste = [this] {
      ran.push_back("paste");
      return Status(kOk);
    };
    a.toggle_hide_all_pins = [this] {
      ran.push_back("hide_all");
      return Status(kOk);
    };
    a.toggle_demo = [this](bool on) {
      ran.push_back(on ? "demo:on" : "demo:off");
      return Status(kOk);
    };
    a.show_settings_window = [this] {
      ran.push_back("settings");
      return Status(kOk);
    };
    a.set_settings_title = [this](const std::string& title) { settings_title = title; };
    a.restart = [this] { ran.push_back("restart"); };
    a.exit = [this](int code) { ran.push_back("exit:" + std::to_string(code)); };
    hotkeys::actions::install(std::move(a));
    hotkeys::install_hotkey_facility(facility);
    // A key registered by an earlier test, such as the capture key in the language test, would
    // otherwise still count as held and change the labels here.
    for (const auto& slot : hotkeys::kSlots) hotkeys::unregister_for_reset(hotkeys::process_hotkeys(), slot.slot, "");
  }
  // The installed actions capture this fixture. The destructor's body runs before the members are
  // destroyed, so the actions are replaced while those members still exist.
  ~Tray() override { hotkeys::actions::install({}); }

  // Builds the tray with a factory that keeps the options in the record, which lets a test inspect
  // the initial menu and tooltip as well as later changes.
  Status build(const hotkeys::StartupHotkeys& reg) {
    return build_tray(reg, [this](platform::TrayIconOptions o) -> Result<std::unique_ptr<platform::TrayIcon>> {
      record->options = std::move(o);
      return std::unique_ptr<platform::TrayIcon>(std::make_unique<FakeTrayIcon>(record));
    });
  }

  TempHome home;
  std::shared_ptr<platform::NullGlobalHotkeys> facility = std::make_shared<platform::NullGlobalHotkeys>();
  std::shared_ptr<IconRecord> record = std::make_shared<IconRecord>();
  std::vector<std::string> ran;
  std::string settings_title;
};

TEST_F(Tray, BuildMakesTheIconWithMenuTooltipAndThemeAndLogsReady) {
  hotkeys::StartupHotkeys reg;
  reg.capture_registered = "F1";
  LogCapture log;
  ASSERT_EQ(build(reg), kOk);
  const auto& o = record->options;
  ASSERT_EQ(o.menu.size(), 11u);
  EXPECT_EQ(o.menu[0].text, "Screenshot\tF1");
  // Nothing in reg mentions paste. Right after start-up its key comes from the setting alone.
  EXPECT_EQ(o.menu[4].text, "Paste\tF3");
  EXPECT_EQ(o.tooltip, "Vantrix — press F1 to capture\nPresentation: Hide icons | Light | Change wallpaper");
  EXPECT_FALSE(o.right_to_left);
  EXPECT_EQ(record->icon_sets, 1);  // the theme applied right after
  EXPECT_EQ(record->icon.width, 128u);
  EXPECT_EQ(log.count_containing("✅ Vantrix ready (tray resident). Press F1 to capture."), 1u);
  EXPECT_EQ(log.count_containing("[托盘] 已应用图标主题: default"), 1u);
}

TEST_F(Tray, BuildWithoutTheCaptureKeyLogsTheOtherReadyLine) {
  LogCapture log;
  ASSERT_EQ(build({}), kOk);
  EXPECT_EQ(log.count_containing("✅ Vantrix ready (tray resident). Shortcut in use, use the tray menu to capture."), 1u);
}

TEST_F(Tray, BuildFailsWhenTheIconCannotBeMade) {
  // The factory's error must come back unchanged as the result of build_tray.
  auto err = build_tray({}, [](platform::TrayIconOptions) -> Result<std::unique_ptr<platform::TrayIcon>> {
    return Error{"no tray"};
  });
  EXPECT_EQ(err, "no tray");
}

TEST_F(Tray, RefreshFollowsLanguageAndHotKeyStatus) {
  ASSERT_EQ(build({}), kOk);
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) {
              s.language = "zh-CN";
              s.capture_shortcut = "Control+Shift+KeyA";
            }),
            kOk);
  // The slot is registered under a different spelling from the stored one. The registration makes
  // the slot's status ok, while the label is the display form of the stored Control+Shift+KeyA.
  ASSERT_TRUE(hotkeys::register_slot_hotkey(hotkeys::process_hotkeys(), hotkeys::Slot::capture, "Ctrl+Shift+A").ok());
  refresh_texts();
  EXPECT_EQ(record->texts["shot"], "截图\tCtrl + Shift + A");
  EXPECT_EQ(record->texts["paste"], "贴图");  // not registered: no key after a refresh
  EXPECT_EQ(record->texts["quit"], "退出");
  EXPECT_EQ(record->texts["demo"], "演示模式");
  EXPECT_EQ(record->texts.count("editor"), 0u);  // keeps the text it was built with
  EXPECT_EQ(record->tooltip, "Vantrix — 按 Ctrl + Shift + A 截图\n演示模式：隐藏图标 ｜ 浅色 ｜ 更换壁纸");
  EXPECT_EQ(settings_title, "Vantrix 设置");
}

TEST_F(Tray, DemoItemFollowsTheStoredState) {
  ASSERT_EQ(build({}), kOk);
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) {
              s.demo_on = true;
              s.desktop_preset.theme = "dark";
            }),
            kOk);
  on_demo_changed();
  EXPECT_TRUE(record->checks["demo"]);
  // The first line is the one kept from the build, where no capture key was held. The second is
  // made again from the settings, so Light has become Dark.
  EXPECT_EQ(record->tooltip,
            "Vantrix — shortcut in use, click the tray menu to capture\nPresentation: Hide icons | Dark | Change wallpaper");
}

TEST_F(Tray, MenuEntriesStartTheirActions) {
  // Starting from demo_on true makes the demo entry ask for the opposite state, hence "demo:off"
  // below.
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) { s.demo_on = true; }), kOk);
  // The last two ids match no action. They must add nothing, so twelve events leave ten words.
  for (const char* id : {"shot", "capture_copy", "custom_shot", "editor", "paste", "hide_all", "demo", "settings",
                         "restart", "quit", "nonsense", ""}) {
    on_menu_event(id);
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"capture:tray-menu", "capture_copy:tray-menu", "custom_shot", "editor",
                                           "paste", "hide_all", "demo:off", "settings", "restart", "exit:0"}));
}

// The entries of features this build lacks tell the user which feature that is; the
// entries of built features tell nothing.
TEST_F(Tray, EntriesOfUnbuiltFeaturesShowANotificationNamingThem) {
  std::vector<platform::Notification> shown;
  // Actions left unset here play the unbuilt features. Capture is set, which makes "shot" the
  // counter-example that must stay silent.
  hotkeys::actions::AppActions a;
  a.spawn = [](std::function<void()> task) { task(); };
  a.notify = [&shown](const platform::Notification& n) { shown.push_back(n); };
  a.trigger_capture = [](hotkeys::actions::Instant, const std::string&) { return Status(kOk); };
  hotkeys::actions::install(std::move(a));
  struct Case {
    const char* id;
    const char* names;  // empty: no notification
  };
  const Case cases[] = {
      {"custom_shot", "自定义截图功能尚未提供 (not available yet: custom capture)"},
      {"editor", "图片编辑器功能尚未提供 (not available yet: the image editor)"},
      {"demo", "演示模式功能尚未提供 (not available yet: presentation mode)"},
      {"shot", ""},
  };
  for (const Case& c : cases) {
    // The list is shared by the cases, so without this the count of one would include
    // notifications from earlier entries.
    shown.clear();
    LogCapture log;
    on_menu_event(c.id);
    if (!*c.names) {
      EXPECT_TRUE(shown.empty()) << c.id;
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << c.id;
    EXPECT_EQ(shown[0].title, "Vantrix");
    EXPECT_EQ(shown[0].body, c.names);
    EXPECT_FALSE(shown[0].logo_png.empty());
    EXPECT_GE(log.count_containing(std::string("NOT_AVAILABLE:") + c.names), 1u) << c.id;
  }
}

// A left double click captures just as a single one does, and a right click starts nothing, so
// four events give three actions.
TEST_F(Tray, ClicksOnTheIcon) {
  using K = platform::TrayPointerEvent::Kind;
  using B = platform::TrayButton;
  on_icon_event({K::Click, B::Left});
  on_icon_event({K::DoubleClick, B::Left});
  on_icon_event({K::Click, B::Middle});
  on_icon_event({K::Click, B::Right});
  EXPECT_EQ(ran, (std::vector<std::string>{"capture:tray-click", "capture:tray-click", "paste"}));
}

TEST_F(Tray, IconThemeFromTheSetting) {
  ASSERT_EQ(build({}), kOk);
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) { s.tray_icon_theme = "05"; }), kOk);
  apply_icon_theme();
  // Decodes the same picture independently and compares pixels, which shows that theme "05"
  // selected C05 and that the decoded image reached the icon unchanged.
  auto expected = platform::decode_png(logo::icon_png(logo::IconPicture::C05));
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(record->icon.pixels, expected->pixels);
}

}  // namespace
}  // namespace tray
