/*
 * Checks which differences between two records are reported as setting changes, and how their
 * values are worded. The table compares records in memory through report, while the save test goes
 * through the real file and reads the pending changes afterwards. The pending changes are state
 * shared by the whole process, so tests empty them before they measure.
 */
#include <gtest/gtest.h>

#include "settings/change_report.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"
#include "telemetry_vps/ingest_state.h"

using namespace settings;
using telemetry_vps::SettingChange;

namespace {

// The first take throws away what earlier work left pending; without it, old entries would show up
// in the result.
std::map<std::string, SettingChange> report(const Settings& before, const Settings& after) {
  telemetry_vps::take_setting_changes();
  report_changes(before, after);
  return telemetry_vps::take_setting_changes();
}

}  // namespace

// Both records start from the defaults, and each row changes one or both. The last member of an
// expected change is true only in the row where the new value is the default again. Text is cut at
// 64 characters, not bytes: 63 letters and two Chinese characters make 65, so the first Chinese
// one stays and the second goes. Rows named "never" expect no report at all.
TEST(ChangeReport, Table) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> before;
    std::function<void(Settings&)> after;
    std::vector<SettingChange> expected;
  };
  auto none = [](Settings&) {};
  const std::string long_text(100, 'a');
  const Case cases[] = {
      {"nothing changed", none, none, {}},
      {"language off default", none, [](Settings& s) { s.language = "en"; }, {{"language", "system", "en", false}}},
      {"language back to default", [](Settings& s) { s.language = "en"; }, none,
       {{"language", "en", "system", true}}},
      {"masked folder", none, [](Settings& s) { s.quick_save_dir = "/x"; }, {{"quick_save_dir", "empty", "set", false}}},
      {"masked port", none, [](Settings& s) { s.update_proxy_port = 8080; },
       {{"update_proxy_port", "set", "set", false}}},
      {"credential never", none, [](Settings& s) { s.update_proxy_pass = "p"; }, {}},
      {"counter never", none, [](Settings& s) { s.youdao_count = 3; }, {}},
      {"geometry never", none, [](Settings& s) { s.settings_window_geometry = WindowGeometry{1, 2, 3, 4}; }, {}},
      {"preset is set", none, [](Settings& s) { s.desktop_preset.theme = "dark"; },
       {{"desktop_preset", "set", "set", false}}},
      {"long text cut to 64", none, [&](Settings& s) { s.log_level = long_text; },
       {{"log_level", "empty", std::string(64, 'a'), false}}},
      {"chinese cut by characters", none, [](Settings& s) { s.log_level = std::string(63, 'x') + "中文"; },
       {{"log_level", "empty", std::string(63, 'x') + "中", false}}},
      {"bool switched on", none, [](Settings& s) { s.auto_ocr_after_capture = true; },
       {{"auto_ocr_after_capture", "false", "true", false}}},
      {"number", none, [](Settings& s) { s.ui_font_size = 16; }, {{"ui_font_size", "14", "16", false}}},
      {"two keys in byte order", none,
       [](Settings& s) {
         s.ui_theme = "dark";
         s.language = "de";
       },
       {{"language", "system", "de", false}, {"ui_theme", "system", "dark", false}}},
  };
  for (const auto& c : cases) {
    Settings before = default_settings();
    c.before(before);
    Settings after = default_settings();
    c.after(after);
    auto got = report(before, after);
    std::vector<SettingChange> list;
    // The map iterates in key order, so language comes before ui_theme even though the row sets
    // ui_theme first.
    for (auto& [k, v] : got) list.push_back(v);
    EXPECT_EQ(list, c.expected) << c.name;
  }
}

TEST(ChangeReport, LaterSaveOfSameKeyReplacesPendingRecord) {
  TempHome home;
  // Lets the first load do its one-time updates of the file before the pending changes are
  // emptied.
  load_settings();
  telemetry_vps::take_setting_changes();
  Settings s = load_settings();
  s.language = "en";
  ASSERT_EQ(save_settings(s), kOk);
  s.language = "ja";
  ASSERT_EQ(save_settings(s), kOk);
  auto pending = telemetry_vps::take_setting_changes();
  ASSERT_EQ(pending.count("language"), 1u);
  // The first save records system to en, the second en to ja. The later record replaces the
  // earlier one whole; they are not joined into system to ja.
  EXPECT_EQ(pending["language"].old_value, "en");
  EXPECT_EQ(pending["language"].new_value, "ja");
}

// The first argument asks for masking. A masked value shows only whether it is empty, and a null
// pointer gives the same word as a JSON null. A list reads as "set" even without masking.
TEST(ChangeReport, ValueTextTable) {
  nlohmann::json null_v = nullptr, empty = "", text = "abc", t = true, n = 5, list = nlohmann::json::array();
  EXPECT_EQ(change_value_text(false, nullptr), "null");
  EXPECT_EQ(change_value_text(true, nullptr), "empty");
  EXPECT_EQ(change_value_text(false, &null_v), "null");
  EXPECT_EQ(change_value_text(true, &empty), "empty");
  EXPECT_EQ(change_value_text(false, &text), "abc");
  EXPECT_EQ(change_value_text(true, &text), "set");
  EXPECT_EQ(change_value_text(false, &t), "true");
  EXPECT_EQ(change_value_text(true, &t), "set");
  EXPECT_EQ(change_value_text(false, &n), "5");
  EXPECT_EQ(change_value_text(false, &list), "set");
}
