#include "desktop/presentation.h"

#include <gtest/gtest.h>

#include "desktop/backend.h"
#include "desktop/baseline.h"
#include "desktop/tests/fake_desktop_settings.h"
#include "desktop/virtual_desktop.h"
#include "events/events.h"
#include "platform/fs.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"

namespace desktop {
namespace {

using platform::DesktopPart;

class PresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_shared<FakeDesktopSettings>();
    use_backend(desk);
    events::set_sink([this](const std::string& name, const nlohmann::json& payload, const std::string&) {
      if (name == "demo-changed") announced.push_back(payload);
    });
  }
  void TearDown() override {
    events::set_sink(nullptr);
    use_backend(nullptr);
  }
  static void store_preset(const settings::DesktopPreset& p) {
    ASSERT_EQ(settings::update_settings([&](settings::Settings& s) { s.desktop_preset = p; }), kOk);
  }

  TempHome home;
  std::shared_ptr<FakeDesktopSettings> desk;
  std::vector<nlohmann::json> announced;
};

TEST_F(PresentationTest, OnTakesTheBaselineOpensOneDesktopAndAppliesThePresetInOrder) {
  ASSERT_EQ(toggle_demo(true), kOk);
  EXPECT_EQ(desk->journal, (std::vector<std::string>{"set_desktop_count 3", "switch_to_desktop 2", "set_icons_visible 0",
                                                     "set_dark 0", "set_stock_wallpaper 0", "set_panel_autohide 0"}));
  EXPECT_TRUE(read_baseline());
  EXPECT_EQ(read_opened_desktop(), (OpenedDesktop{2, 1}));
  const settings::Settings s = settings::load_settings();
  EXPECT_TRUE(s.demo_on);
  EXPECT_TRUE(s.demo_vdesk_active);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0]["on"], true);
  EXPECT_EQ(announced[0]["preset"]["theme"], "light");
}

TEST_F(PresentationTest, OnTwiceOpensOneDesktopOnlyAndKeepsTheFirstBaseline) {
  ASSERT_EQ(toggle_demo(true), kOk);
  const std::string first = *platform::read_file(*baseline_path());
  ASSERT_EQ(toggle_demo(true), kOk);
  EXPECT_EQ(desk->desktops, 3u);
  EXPECT_EQ(*platform::read_file(*baseline_path()), first);
}

TEST_F(PresentationTest, OffPutsEverythingBackAndClosesTheDesktopItOpened) {
  const auto before = desk->values;
  ASSERT_EQ(toggle_demo(true), kOk);
  ASSERT_EQ(toggle_demo(false), kOk);
  EXPECT_EQ(desk->values, before);
  EXPECT_EQ(desk->desktops, 2u);
  EXPECT_EQ(desk->current, 1u);
  EXPECT_FALSE(read_baseline());
  EXPECT_FALSE(read_opened_desktop());
  const settings::Settings s = settings::load_settings();
  EXPECT_FALSE(s.demo_on);
  EXPECT_FALSE(s.demo_vdesk_active);
}

TEST_F(PresentationTest, OffNeverClosesADesktopItDidNotOpen) {
  struct Case {
    const char* what;
    uint32_t count_after_on;  // the user added desktops after ours
    uint32_t current_after_on;
    uint32_t count_after_off;
    uint32_t current_after_off;
  };
  const Case cases[] = {
      {"user went back to desktop 0", 3, 0, 2, 0},
      {"user added a desktop after ours", 4, 2, 4, 1},
  };
  for (const auto& c : cases) {
    desk->desktops = 2;
    desk->current = 1;
    ASSERT_EQ(toggle_demo(true), kOk) << c.what;
    desk->desktops = c.count_after_on;
    desk->current = c.current_after_on;
    ASSERT_EQ(toggle_demo(false), kOk) << c.what;
    EXPECT_EQ(desk->desktops, c.count_after_off) << c.what;
    EXPECT_EQ(desk->current, c.current_after_off) << c.what;
  }
}

TEST_F(PresentationTest, AStartAfterACrashWhileOnStillRestoresTheOriginalValues) {
  const auto before = desk->values;
  ASSERT_EQ(toggle_demo(true), kOk);
  // A new process: a new desktop object over the same desktop, nothing kept in memory.
  auto again = std::make_shared<FakeDesktopSettings>(*desk);
  again->journal.clear();
  use_backend(again);
  ASSERT_EQ(toggle_demo(false), kOk);
  EXPECT_EQ(again->values, before);
  EXPECT_EQ(again->desktops, 2u);
}

TEST_F(PresentationTest, OffWithoutBaselineSucceedsAndAnnounces) {
  ASSERT_EQ(toggle_demo(false), kOk);
  EXPECT_TRUE(desk->journal.empty());
  EXPECT_EQ(announced.size(), 1u);
  EXPECT_FALSE(settings::load_settings().demo_on);
}

TEST_F(PresentationTest, FailuresArePassedOnUnchangedAndSaveNoModeChange) {
  struct Case {
    const char* op;
    const char* answer;
  };
  const Case cases[] = {
      {"set_icons_visible", "boom"},
      {"set_dark", "设置主题失败: x"},
      {"set_desktop_count", "新建虚拟桌面失败: boom"},
  };
  for (const auto& c : cases) {
    desk->fail = {{c.op, c.op == std::string("set_desktop_count") ? "boom" : c.answer}};
    EXPECT_EQ(toggle_demo(true), std::string(c.answer)) << c.op;
    EXPECT_FALSE(settings::load_settings().demo_on) << c.op;
    EXPECT_TRUE(announced.empty()) << c.op;
    desk->fail.clear();
    ASSERT_EQ(toggle_demo(false), kOk);
    announced.clear();
  }
}

TEST_F(PresentationTest, ADesktopOpenedBeforeAFailureIsStillClosedBySwitchingOff) {
  desk->fail = {{"set_icons_visible", "boom"}};
  EXPECT_EQ(toggle_demo(true), std::string("boom"));
  EXPECT_EQ(desk->desktops, 3u);
  EXPECT_TRUE(settings::load_settings().demo_vdesk_active);
  desk->fail.clear();
  ASSERT_EQ(toggle_demo(false), kOk);
  EXPECT_EQ(desk->desktops, 2u);
}

// A crash between opening the desktop and storing that it is open, or a failed settings
// write, leaves only the desktop's own record.
TEST_F(PresentationTest, ADesktopKnownOnlyByItsRecordIsClosedAndNotOpenedAgain) {
  ASSERT_EQ(toggle_demo(true), kOk);
  const auto lose_flag = [] {
    ASSERT_EQ(settings::update_settings([](settings::Settings& s) { s.demo_vdesk_active = false; }), kOk);
  };
  lose_flag();
  ASSERT_EQ(toggle_demo(true), kOk);
  EXPECT_EQ(desk->desktops, 3u);
  EXPECT_TRUE(settings::load_settings().demo_vdesk_active);
  lose_flag();
  ASSERT_EQ(toggle_demo(false), kOk);
  EXPECT_EQ(desk->desktops, 2u);
  EXPECT_EQ(desk->current, 1u);
  EXPECT_FALSE(read_opened_desktop());
}

TEST_F(PresentationTest, OffPutsTheSettingsBackEvenWhenTheDesktopCannotBeClosed) {
  const auto before = desk->values;
  ASSERT_EQ(toggle_demo(true), kOk);
  desk->fail = {{"virtual_desktops", "窗口管理器未提供虚拟桌面"}};
  EXPECT_EQ(toggle_demo(false), std::string("关闭虚拟桌面失败: 窗口管理器未提供虚拟桌面"));
  EXPECT_EQ(desk->values, before);
  EXPECT_FALSE(read_baseline());
  EXPECT_TRUE(settings::load_settings().demo_on);  // a failed switch saves no mode change
  desk->fail.clear();
  ASSERT_EQ(toggle_demo(false), kOk);
  EXPECT_EQ(desk->desktops, 2u);
  EXPECT_FALSE(settings::load_settings().demo_on);
}

TEST_F(PresentationTest, ElementsTheDesktopLacksAreLeftOutOfTheMode) {
  desk->caps = {false, true, true, false, false};
  ASSERT_EQ(toggle_demo(true), kOk);
  EXPECT_EQ(desk->journal, (std::vector<std::string>{"set_dark 0", "set_stock_wallpaper 0"}));
  EXPECT_FALSE(settings::load_settings().demo_vdesk_active);
  EXPECT_EQ(set_icons_hidden(true), platform::unsupported_text("icons"));
  EXPECT_EQ(set_hide_badges(true), platform::unsupported_text("badges"));
  const auto state = get_state();
  EXPECT_EQ(state["supports"]["icons_hidden"], false);
  EXPECT_EQ(state["supports"]["new_virtual_desktop"], false);
  EXPECT_EQ(state["supports"]["theme"], true);
}

TEST_F(PresentationTest, APresetChangeWhileOffOnlyStoresAndAnnounces) {
  settings::DesktopPreset p;
  p.theme = "Dark";
  p.icons_hidden = false;
  ASSERT_EQ(set_preset(p), kOk);
  EXPECT_TRUE(desk->journal.empty());
  EXPECT_FALSE(read_baseline());
  EXPECT_EQ(settings::load_settings().desktop_preset.theme, "Dark");
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0]["preset"]["icons_hidden"], false);
}

TEST_F(PresentationTest, APresetChangeWhileOnAppliesItAndOpensOrClosesTheDesktop) {
  settings::DesktopPreset p;
  p.new_virtual_desktop = false;
  store_preset(p);
  ASSERT_EQ(toggle_demo(true), kOk);
  EXPECT_EQ(desk->desktops, 2u);
  p.new_virtual_desktop = true;
  p.theme = "dark";
  ASSERT_EQ(set_preset(p), kOk);
  EXPECT_EQ(desk->desktops, 3u);
  EXPECT_EQ(desk->dark(), true);
  ASSERT_EQ(set_preset(p), kOk);
  EXPECT_EQ(desk->desktops, 3u);
  p.new_virtual_desktop = false;
  ASSERT_EQ(set_preset(p), kOk);
  EXPECT_EQ(desk->desktops, 2u);
  EXPECT_FALSE(settings::load_settings().demo_vdesk_active);
}

TEST_F(PresentationTest, SingleElementCommandsTakeTheBaselineChangeAndStore) {
  ASSERT_EQ(apply_theme("Dark", false), kOk);
  EXPECT_EQ(desk->journal, (std::vector<std::string>{"set_dark 0"}));
  EXPECT_TRUE(read_baseline());
  EXPECT_EQ(settings::load_settings().desktop_preset.theme, "light");
  ASSERT_EQ(apply_theme("dark", true), kOk);
  EXPECT_EQ(settings::load_settings().desktop_preset.theme, "dark");
  ASSERT_EQ(set_taskbar_autohide(true), kOk);
  EXPECT_TRUE(settings::load_settings().desktop_preset.taskbar_autohide);
  desk->fail = {{"set_icons_visible", "boom"}};
  EXPECT_EQ(set_icons_hidden(false), std::string("boom"));
  EXPECT_TRUE(settings::load_settings().desktop_preset.icons_hidden);
  EXPECT_EQ(restore(), kOk);
  EXPECT_EQ(restore(), std::string(kNoBaselineText));
}

TEST_F(PresentationTest, StateReadsTheDesktop) {
  desk->values[DesktopPart::icons]["show-desktop-icons"] = "false";
  desk->values[DesktopPart::theme]["color-scheme"] = "'prefer-dark'";
  auto state = get_state();
  EXPECT_EQ(state["icons_hidden"], true);
  EXPECT_EQ(state["theme"], "dark");
  EXPECT_EQ(state["has_baseline"], false);
  ASSERT_EQ(toggle_demo(true), kOk);
  EXPECT_EQ(get_state()["has_baseline"], true);
}

TEST(PresetText, NamesEveryFieldInOrderWithTextsQuoted) {
  settings::DesktopPreset p;
  p.theme = "da\"rk";
  EXPECT_EQ(preset_debug_text(p),
            "DesktopPreset { icons_hidden: true, theme: \"da\\\"rk\", wallpaper: true, taskbar_autohide: false, "
            "hide_taskbar_badges: false, new_virtual_desktop: true }");
}

}  // namespace
}  // namespace desktop
