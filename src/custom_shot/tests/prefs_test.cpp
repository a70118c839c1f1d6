#include <gtest/gtest.h>

#include <fstream>

#include "custom_shot/prefs.h"
#include "settings/settings_file.h"
#include "support/file_text.h"
#include "support/temp_home.h"

using namespace custom_shot;
using nlohmann::ordered_json;
using settings::CustomShotPrefs;

namespace {

CustomShotPrefs read_ok(const char* text) {
  auto r = read_prefs(ordered_json::parse(text));
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? *r : CustomShotPrefs{};
}

}  // namespace

TEST(CustomShotPrefs, NormalisationClampsEachFieldToItsRange) {
  struct Case {
    const char* json;
    int32_t x, y;
    uint32_t w, h;
    double delay;
  };
  const Case cases[] = {
      {R"({"w":0,"h":50000})", 0, 0, 1, 40000, 0},
      {R"({"x":-25000,"y":25000})", -20000, 20000, 1920, 1080, 0},
      {R"({"delay_sec":75})", 0, 0, 1920, 1080, 60},
      {R"({"delay_sec":-3})", 0, 0, 1920, 1080, 0},
      {R"({"x":-20000,"w":40000,"delay_sec":12.5})", -20000, 0, 40000, 1080, 12.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto p = normalize_prefs(read_ok(c.json));
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.w, c.w);
    EXPECT_EQ(p.h, c.h);
    EXPECT_DOUBLE_EQ(p.delay_sec, c.delay);
  }
}

TEST(CustomShotPrefs, PresetsAreClampedThenDeduplicatedInOrder) {
  auto p = normalize_prefs(read_ok(R"({"custom_presets":[{"w":800,"h":600},{"w":800,"h":600},{"w":0,"h":5},[1,5],[1920,1080]]})"));
  ASSERT_EQ(p.custom_presets.size(), 3u);
  EXPECT_EQ(p.custom_presets[0], (settings::CustomShotSizePreset{800, 600}));
  EXPECT_EQ(p.custom_presets[1], (settings::CustomShotSizePreset{1, 5}));
  // A built-in size stays: only the page leaves those out.
  EXPECT_EQ(p.custom_presets[2], (settings::CustomShotSizePreset{1920, 1080}));
}

TEST(CustomShotPrefs, ReaderRefusesWhatTheFileWouldRefuse) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"custom_presets":[{"w":5}]})", "missing field `h`"},
      {R"({"custom_presets":[{"w":5,"h":1},[1]]})", "invalid length 1"},
      {R"({"pos_on":1})", "invalid type"},
      {R"({"x":3000000000})", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = read_prefs(ordered_json::parse(c.json));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
  }
}

TEST(CustomShotPrefs, EmptyObjectAndShortArrayTakeDefaults) {
  EXPECT_EQ(read_ok("{}"), CustomShotPrefs{});
  auto p = read_ok(R"([true, -5, 7])");
  EXPECT_TRUE(p.pos_on);
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 7);
  EXPECT_EQ(p.w, 1920u);
  EXPECT_EQ(read_ok(R"({"ratio":"abc"})").ratio, "abc");
}

TEST(CustomShotPrefs, StoredNormalisedAndReadBackWithoutRewritingTheFile) {
  TempHome home;
  ASSERT_FALSE(store_prefs(read_ok(R"({"w":50000,"x":-25000,"delay_on":true,"delay_sec":75})")));
  auto stored = settings::load_settings().custom_shot;
  EXPECT_EQ(stored.w, 40000u);
  EXPECT_EQ(stored.x, -20000);
  EXPECT_DOUBLE_EQ(stored.delay_sec, 60.0);
  EXPECT_TRUE(stored.delay_on);

  // A hand-edited file out of range reaches the page clamped; the file stays as it was.
  auto path = *settings::settings_path();
  std::string text = file_text(path);
  auto at = text.find("-20000");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 6, "-99999");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  auto answer = get_prefs_json();
  EXPECT_EQ(answer["x"], -20000);
  EXPECT_NE(file_text(path).find("-99999"), std::string::npos);
  EXPECT_EQ(answer.begin().key(), "pos_on");
}

TEST(CustomShotPrefs, DebugFormNamesEveryField) {
  auto p = read_ok(R"({"ratio":"4:3","delay_sec":2,"custom_presets":[[800,600]]})");
  EXPECT_EQ(debug_form(p),
            "CustomShotPrefs { pos_on: false, x: 0, y: 0, size_on: true, w: 1920, h: 1080, ratio_on: false, "
            "ratio: \"4:3\", delay_on: false, delay_sec: 2.0, custom_presets: [CustomShotSizePreset { w: 800, h: 600 }] }");
}
