/*
 * Runs the settings commands against a settings file in a temporary home and checks three effects
 * of each call: the status returned, the record a later load gives, and what was logged or sent as
 * an event. The fixture puts its own event sink in place before each test and takes it out
 * afterwards. The locale test at the end stands apart, working only on the process environment.
 */
#include <gtest/gtest.h>

#include "events/events.h"
#include "settings/secrets.h"
#include "settings/settings_commands.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

using namespace settings;

namespace {

class SettingsCommands : public ::testing::Test {
 protected:
  TempHome home;
  LogCapture log;
  std::vector<std::string> events_seen;
  void SetUp() override {
    // The sink captures `this`, so TearDown must take it out before the fixture is destroyed, or a
    // later event would write into a dead vector.
    events::set_sink([this](const std::string& name, const nlohmann::json&, const std::string&) {
      events_seen.push_back(name);
    });
  }
  void TearDown() override { events::set_sink(nullptr); }
};

}  // namespace

TEST_F(SettingsCommands, GetSettingsAnswersAllKeysInOrderWithDefaults) {
  auto v = get_settings();
  // The count is exact, so adding or removing a setting means changing it here. As an ASSERT it
  // also stops the test before `begin().key()` is used on an empty object.
  ASSERT_EQ(v.size(), 97u);
  EXPECT_EQ(v.begin().key(), "capture_shortcut");
  EXPECT_TRUE(v["settings_window_geometry"].is_null());
  EXPECT_TRUE(v["feedback_prompt_history"].is_array());
  EXPECT_TRUE(v["feedback_prompt_history"].empty());
  // Compact: no whitespace between tokens.
  std::string compact = v.dump();
  // `rfind(prefix, 0)` can match only at position 0, so this is a "starts with" test that pins key
  // order and the lack of whitespace together.
  EXPECT_EQ(compact.rfind("{\"capture_shortcut\":\"F1\",\"custom_shot_hotkey\":\"Alt+F1\",", 0), 0u);
}

TEST_F(SettingsCommands, GetSettingsMasksCredentials) {
  ASSERT_EQ(update_settings([](Settings& s) {
              s.youdao_app_secret = "top-secret";
              s.update_proxy_user = "bob";
            }),
            kOk);
  auto v = get_settings();
  EXPECT_EQ(v["youdao_app_secret"], std::string(kSecretMask));
  // A credential that was not set is answered as an empty string, not as the mask, so a reader of
  // the answer can tell the two apart.
  EXPECT_EQ(v["youdao_app_key"], "");
  EXPECT_EQ(v["update_proxy_user"], "bob");
  // The whole answer is searched, so the secret must not turn up under some other key either.
  EXPECT_EQ(v.dump().find("top-secret"), std::string::npos);
  // A mask that comes back unedited stands for "unchanged" and gives the stored secret; other text
  // replaces it.
  EXPECT_EQ(resolve_secret(kSecretMask, "top-secret"), "top-secret");
  EXPECT_EQ(resolve_secret("new", "top-secret"), "new");
}

TEST_F(SettingsCommands, SettersStoreTheirBoundedValues) {
  struct Case {
    const char* name;
    std::function<Status()> call;
    std::function<bool(const Settings&)> check;
    // True if the call must send exactly one event, false if it must send none.
    bool prefs_event;
  };
  // Out-of-range numbers are bounded and still answer kOk: 21 pins and UINT32_MAX both become 20,
  // and radius 51 becomes 50. For the animation 0 stays 0, while 1 and 500 both give 20. Modes are
  // matched by case, so "White" and "" become "preserve".
  const Case cases[] = {
      {"pins 0", [] { return set_max_restorable_pins(0); }, [](auto& s) { return s.max_restorable_closed_pins == 0; }, false},
      {"pins 21", [] { return set_max_restorable_pins(21); }, [](auto& s) { return s.max_restorable_closed_pins == 20; }, false},
      {"pins max", [] { return set_max_restorable_pins(UINT32_MAX); }, [](auto& s) { return s.max_restorable_closed_pins == 20; }, false},
      {"anim 0", [] { return set_uia_hover_anim_ms(0); }, [](auto& s) { return s.uia_hover_anim_ms == 0; }, true},
      {"anim 1", [] { return set_uia_hover_anim_ms(1); }, [](auto& s) { return s.uia_hover_anim_ms == 20; }, true},
      {"anim 500", [] { return set_uia_hover_anim_ms(500); }, [](auto& s) { return s.uia_hover_anim_ms == 20; }, true},
      {"radius 50", [] { return set_capture_sel_corner_radius(50); }, [](auto& s) { return s.capture_sel_corner_radius == 50; }, true},
      {"radius 51", [] { return set_capture_sel_corner_radius(51); }, [](auto& s) { return s.capture_sel_corner_radius == 50; }, true},
      {"white", [] { return set_pin_copy_transparency("white"); }, [](auto& s) { return s.pin_copy_transparency == "white"; }, false},
      {"White", [] { return set_pin_copy_transparency("White"); }, [](auto& s) { return s.pin_copy_transparency == "preserve"; }, false},
      {"empty mode", [] { return set_pin_copy_transparency(""); }, [](auto& s) { return s.pin_copy_transparency == "preserve"; }, false},
      {"convert", [] { return set_convert_file_path(false); }, [](auto& s) { return !s.convert_file_path_to_image; }, false},
      {"hints", [] { return set_shortcut_hints(false); }, [](auto& s) { return !s.show_shortcut_hints; }, true},
      {"grip", [] { return set_toolbar_grip(false); }, [](auto& s) { return !s.show_toolbar_grip; }, true},
      {"detect", [] { return set_detect_ui_element(false); }, [](auto& s) { return !s.detect_ui_element; }, true},
      {"esc", [] { return set_esc_confirm_disabled(true); }, [](auto& s) { return s.esc_confirm_disabled; }, true},
      {"visited", [] { return set_capture_page_visited(true); }, [](auto& s) { return s.capture_page_visited; }, false},
      {"auto ocr", [] { return set_auto_ocr_after_capture(true); }, [](auto& s) { return s.auto_ocr_after_capture; }, true},
  };
  for (const auto& c : cases) {
    // The rows share one settings file, so their order matters: "White" runs after "white" was
    // stored, which shows that the fallback overwrites the old value. Only the events are cleared
    // between rows.
    events_seen.clear();
    EXPECT_EQ(c.call(), kOk) << c.name;
    EXPECT_TRUE(c.check(load_settings())) << c.name;
    EXPECT_EQ(events_seen.size(), c.prefs_event ? 1u : 0u) << c.name;
    for (const auto& name : events_seen) EXPECT_EQ(name, "annotator-prefs-changed");
  }
}

TEST_F(SettingsCommands, DoneModeIsNormalisedWithAWarning) {
  ASSERT_EQ(set_capture_done_mode("notify"), kOk);
  EXPECT_EQ(log.count_containing("入参非法"), 0u);
  EXPECT_EQ(log.count_containing("[设置] 截图完成模式 = notify"), 1u);
  ASSERT_EQ(set_capture_done_mode("Annotate"), kOk);
  // The warning names both the input and the value used instead; the call still succeeds, so the
  // log is where the correction shows.
  EXPECT_EQ(log.count_containing("[设置] 截图完成模式入参非法已归一：Annotate → notify"), 1u);
  EXPECT_EQ(load_settings().capture_done_mode, "notify");
  ASSERT_EQ(set_capture_done_mode("annotate"), kOk);
  EXPECT_EQ(load_settings().capture_done_mode, "annotate");
}

TEST_F(SettingsCommands, InfoLineComesBeforeTheEvent) {
  std::vector<std::string> order;
  // This replaces the fixture's sink. It looks at the log at the moment the event arrives, so the
  // text ends in "after 1" if the line was already written and "after 0" if the event came first.
  events::set_sink([&](const std::string& name, const nlohmann::json&, const std::string&) {
    order.push_back("event " + name + " after " + std::to_string(log.count_containing("[设置] 隐藏 AI 入口 = true")));
  });
  ASSERT_EQ(set_hide_ai_entry(true), kOk);
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], "event annotator-prefs-changed after 1");
}

TEST_F(SettingsCommands, FailedSaveAnswersTheErrorAndSendsNoEvent) {
  // The first load creates the settings folder while writes still work.
  load_settings();
  Status err;
  {
    FailingWrites failing;
    err = set_shortcut_hints(false);
  }
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->rfind("写入 settings.json 失败: ", 0), 0u);
  EXPECT_TRUE(events_seen.empty());
}

TEST(SystemLocale, MapsEnvironmentLocale) {
  const char* old = getenv("LC_ALL");
  // Copied at once, because `setenv` may invalidate the pointer from `getenv`; from here on `old`
  // is only tested for null.
  std::string saved = old ? old : "";
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  // The encoding after the dot is dropped and the underscore becomes a hyphen. "C" names no
  // language and gives an empty string.
  EXPECT_EQ(system_locale(), "zh-CN");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(system_locale(), "");
  if (old) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
}
