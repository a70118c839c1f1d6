/*
 * Pins down the JSON form of the settings: the exact default text, key order, what absent keys
 * become, which inputs fail and with what message, and how nested records read. Most tests give a
 * short text to read_settings and inspect the record or the error; the writing tests go through
 * encode_settings_plain, which leaves credentials unsealed. Apart from the golden fixture they
 * work in memory, so they need no settings file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "settings/settings_codec.h"
#include "settings/settings_file.h"

using namespace settings;

namespace {

// VANTRIX_TEST_SRC must be set, since a std::string cannot be built from a null pointer. Binary
// mode keeps the bytes exact for the comparison. A file that cannot be opened yields an empty
// string, not an error.
std::string read_fixture(const std::string& rel) {
  std::ifstream in(std::string(getenv("VANTRIX_TEST_SRC")) + "/src/settings/tests/fixtures/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A file holding only `member` (a "key": value text).
Result<Settings> read_one(const std::string& member) { return read_settings("{" + member + "}"); }

}  // namespace

TEST(SettingsCodec, DefaultRecordMatchesGoldenFileByteForByte) {
  auto text = encode_settings_plain(default_settings());
  ASSERT_TRUE(text.ok()) << text.error();
  std::string golden = read_fixture("default-settings.json");
  // Catches a fixture that was not found, which would otherwise show up as a confusing text
  // difference.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(*text, golden);
  EXPECT_NE(text->back(), '\n');
}

// The written text holds every key, so the values for absent keys play no part and both flags come
// back true.
TEST(SettingsCodec, DefaultRecordRoundTripsWithTrueAutostart) {
  auto text = encode_settings_plain(default_settings());
  auto back = read_settings(*text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, default_settings());
  EXPECT_TRUE(back->autostart);
  EXPECT_TRUE(back->update_silent_install);
}

TEST(SettingsCodec, KeyOrderIsFieldOrder) {
  auto tree = settings_to_ordered(default_settings());
  ASSERT_TRUE(tree.ok());
  std::vector<std::string> keys;
  for (auto& [k, v] : tree->items()) keys.push_back(k);
  // Adding or removing a setting changes this count, and the golden file with it.
  ASSERT_EQ(keys.size(), 97u);
  EXPECT_EQ(keys.front(), "capture_shortcut");
  EXPECT_EQ(keys.back(), "feedback_last_major_reset");
  // Gives the index of a key, or 97 when it is absent, so the checks below compare neighbouring
  // positions.
  auto pos = [&](const std::string& k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
  EXPECT_EQ(pos("desktop_preset"), pos("uia_hover_anim_ms") + 1);
  EXPECT_EQ(pos("demo_hotkey"), pos("desktop_preset") + 1);
  EXPECT_EQ(pos("settings_window_geometry"), pos("tray_icon_theme") + 1);
  EXPECT_EQ(pos("capture_sel_corner_radius"), pos("settings_window_geometry") + 1);
}

// Two flags differ between a fresh record and a file that lacks them: both are true by default and
// false when absent. Naming one of them in the text must not affect the other.
TEST(SettingsCodec, EmptyObjectTakesMissingKeyValues) {
  auto s = read_settings("{}");
  ASSERT_TRUE(s.ok());
  Settings expected = default_settings();
  expected.autostart = false;
  expected.update_silent_install = false;
  EXPECT_EQ(*s, expected);
  auto only = read_one(R"("autostart": true)");
  EXPECT_TRUE(only->autostart);
  EXPECT_FALSE(only->update_silent_install);
}

// The reader enforces only the range of the C++ type. -5 fits int32_t and 65535 is the largest
// uint16_t, so both are kept as written.
TEST(SettingsCodec, ReadingNeverClamps) {
  auto s = read_settings(R"({"save_quality": -5, "ui_font_size": 100, "update_proxy_port": 65535})");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->save_quality, -5);
  EXPECT_EQ(s->ui_font_size, 100u);
  EXPECT_EQ(s->update_proxy_port, 65535);
}

// error_part need only occur somewhere in the message; an empty one matches any message, so such a
// row checks just that the read fails.
struct BadCase {
  const char* name;
  std::string text;
  const char* error_part;
};

TEST(SettingsCodec, BadFilesFailTheWholeRead) {
  // One bad value anywhere, even deep in a nested record, must fail the whole read. Among the
  // nested records only the window geometry accepts null, so null for desktop_preset or
  // custom_shot is an error.
  const BadCase cases[] = {
      {"port too large", R"({"update_proxy_port": 70000})", "invalid value: integer, expected u16"},
      {"negative count", R"({"youdao_count": -1})", "invalid value: integer, expected u32"},
      {"fraction in integer", R"({"ui_font_size": 14.0})", "invalid type: floating point, expected u32"},
      {"exponent in integer", R"({"update_proxy_port": 8e3})", "invalid type: floating point"},
      {"null text", R"({"log_level": null})", "invalid type: null, expected a string"},
      {"duplicate key", R"({"language": "en", "language": "de"})", "duplicate field `language`"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "expected value"},
      {"empty text", "", "parse error"},
      {"text after object", "{} x", "parse error"},
      {"top-level string", "\"x\"", "invalid type: string, expected struct Settings"},
      {"too many array elements", "[" + std::string(97 * 2, ' ') + "]", ""},
      {"null desktop preset", R"({"desktop_preset": null})", "expected struct DesktopPreset"},
      {"null custom shot", R"({"custom_shot": null})", "expected struct CustomShotPrefs"},
      {"duplicate in sub-record", R"({"desktop_preset": {"theme": "a", "theme": "b"}})", "duplicate field `theme`"},
      {"duplicate in custom shot", R"({"custom_shot": {"pos_on": true, "pos_on": false}})", "duplicate field `pos_on`"},
      {"preset missing h", R"({"custom_shot": {"custom_presets": [{"w": 640}]}})", "missing field `h`"},
      {"geometry missing h", R"({"settings_window_geometry": {"x": 0, "y": 0, "w": 840}})", "missing field `h`"},
      {"geometry names first missing", R"({"settings_window_geometry": {"y": 1}})", "missing field `x`"},
      {"geometry negative width", R"({"settings_window_geometry": {"x": 0, "y": 0, "w": -1, "h": 1}})",
       "invalid value: integer, expected u32"},
      {"geometry short array", R"({"settings_window_geometry": [10, 20, 800]})",
       "invalid length 3, expected struct WindowGeometry with 4 elements"},
      {"geometry long array", R"({"settings_window_geometry": [10, 20, 800, 600, 1]})", "invalid length 5"},
      {"geometry fraction", R"({"settings_window_geometry": {"x": 10.5, "y": 0, "w": 1, "h": 1}})",
       "invalid type: floating point, expected i32"},
      {"preset short array", R"({"custom_shot": {"custom_presets": [[640]]}})",
       "invalid length 1, expected struct CustomShotSizePreset with 2 elements"},
      {"history negative", R"({"feedback_prompt_history": [5, -1]})", "invalid value: integer, expected u64"},
      {"wrong bool", R"({"autostart": 1})", "invalid type: integer, expected a boolean"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    // Replaces the row's text with "F1" and 97 zeros, 98 elements in all. The length is checked
    // before any element is read, so it does not matter that zeros are wrong for many of the
    // fields.
    if (std::string(c.name) == "too many array elements") {
      // 98 elements for 97 fields
      text = "[\"F1\"";
      for (int i = 0; i < 97; ++i) text += ", 0";
      text += "]";
    }
    auto r = read_settings(text);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
  }
}

// The file holds credentials, and a reader's message goes to the log: messages name the
// place and the kind of the fault, never the text found there.
TEST(SettingsCodec, ErrorsGivePositionsAndNeverQuoteTheText) {
  // Where a row gives a full position for a bad value, it is that of the value's last character,
  // counted from 1. In the port row the string fills columns 24 to 39, hence column 39. A missing
  // field is placed at the closing brace of its object, and a short array at its closing bracket.
  const struct {
    const char* name;
    std::string text;
    const char* error_part;
  } cases[] = {
      {"cut inside a string", "{\n  \"update_proxy_pass\": \"hunter2-secret", "line 2, column"},
      {"older array form cut inside a string", "[\"F1\", \"hunter2-secret", "line 1, column"},
      {"control character in a string", "{\"update_proxy_pass\": \"hunter2-\x01secret\"}", "line 1, column"},
      {"bad escape in a string", "{\"update_proxy_pass\": \"hunter2\\qsecret\"}", "line 1, column"},
      {"bad literal", "{\"autostart\": hunter2secret}", "line 1, column"},
      {"number too large", "{\"youdao_count\": 9e99999}", "number out of range at line 1 column"},
      {"text for a number", "{\n  \"update_proxy_port\": \"hunter2-secret\"\n}",
       "invalid type: string, expected u16 at line 2 column 39"},
      {"number for a credential", "{\"baidu_app_id\": 20150630000042}",
       "invalid type: integer, expected a string at line 1 column 31"},
      {"number out of its range", "{\"update_proxy_port\":\n 70000}", "invalid value: integer, expected u16 at line 2 column 6"},
      {"duplicate key", "{\n  \"language\": \"en\",\n  \"language\": \"de\"\n}", "duplicate field `language` at line 3 column 18"},
      {"missing field", "{\"settings_window_geometry\": {\"x\": 0,\n \"y\": 0, \"w\": 840}}",
       "missing field `h` at line 2 column 18"},
      {"short array", "{\"settings_window_geometry\": [10, 20, 800]}",
       "invalid length 3, expected struct WindowGeometry with 4 elements at line 1 column 42"},
      {"string for the record", "\"hunter2-secret\"", "invalid type: string, expected struct Settings at line 1 column 16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_settings(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
    // These three fragments come from the values in the rows above; finding one would mean that a
    // message quotes its input.
    EXPECT_EQ(r.error().find("hunter2"), std::string::npos) << r.error();
    EXPECT_EQ(r.error().find("20150630000042"), std::string::npos) << r.error();
    EXPECT_EQ(r.error().find("99999"), std::string::npos) << r.error();
  }
}

// Whatever walks or frees the tree recurses once per level; the depth is bounded where the
// text is read.
TEST(SettingsCodec, DeepNestingIsAnErrorNotACrash) {
  // nested(3) gives [[[]]].
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const struct {
    const char* name;
    std::string text;
  } deep[] = {
      {"a million opening brackets", std::string(1000000, '[')},
      {"a million nested arrays", nested(1000000)},
      {"a million nested objects", [] {
         std::string t;
         for (int i = 0; i < 1000000; ++i) t += "{\"a\":";
         return t + "0" + std::string(1000000, '}');
       }()},
      {"one level too deep under a key", "{\"unknown\": " + nested(json::kMaxDepth) + "}"},
  };
  for (const auto& c : deep) {
    SCOPED_TRACE(c.name);
    auto r = read_settings(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("recursion limit exceeded at line 1 column"), std::string::npos) << r.error();
  }
  // The outer object uses up one level. With kMaxDepth - 1 arrays inside, the total is exactly the
  // limit and passes, while the last row above has one more and fails. The key is unknown, yet its
  // value is still parsed before it is skipped, so the limit applies to it.
  auto deepest = read_settings("{\"unknown\": " + nested(json::kMaxDepth - 1) + "}");
  EXPECT_TRUE(deepest.ok()) << deepest.error();
}

TEST(SettingsCodec, NestedRecordsReadLeniently) {
  auto s = read_one(R"("desktop_preset": {})");
  EXPECT_EQ(s->desktop_preset, DesktopPreset{});
  // A short array is fine for this record: the one element goes to the first field, icons_hidden,
  // and the others keep their defaults.
  s = read_one(R"("desktop_preset": [false])");
  DesktopPreset p;
  p.icons_hidden = false;
  EXPECT_EQ(s->desktop_preset, p);
  s = read_one(R"("desktop_preset": {"theme": "dark"})");
  EXPECT_EQ(s->desktop_preset.theme, "dark");
  EXPECT_TRUE(s->desktop_preset.icons_hidden);
  EXPECT_TRUE(s->desktop_preset.new_virtual_desktop);

  // The unknown key is skipped together with its nested value, and reading goes on to x after it.
  // Fields not named keep the defaults of the record, such as h = 1080.
  s = read_one(R"("custom_shot": {"w": 800, "extra": [1, {"a": 2}], "x": -5})");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->custom_shot.w, 800u);
  EXPECT_EQ(s->custom_shot.h, 1080u);
  EXPECT_EQ(s->custom_shot.x, -5);
  EXPECT_EQ(s->custom_shot.ratio, "16:9");

  // One list may mix both forms, and in the object form the key order is free: h comes first here,
  // yet the result is 800 by 600.
  s = read_one(R"("custom_shot": {"custom_presets": [[640, 480], {"h": 600, "w": 800}]})");
  ASSERT_TRUE(s.ok()) << s.error();
  std::vector<CustomShotSizePreset> want{{640, 480}, {800, 600}};
  EXPECT_EQ(s->custom_shot.custom_presets, want);

  s = read_one(R"("settings_window_geometry": {"x": -1200, "y": 40, "w": 840, "h": 620})");
  EXPECT_EQ(s->settings_window_geometry, (WindowGeometry{-1200, 40, 840, 620}));
  s = read_one(R"("settings_window_geometry": [10, 20, 800, 600])");
  EXPECT_EQ(s->settings_window_geometry, (WindowGeometry{10, 20, 800, 600}));
  // null is a valid value here and means that no geometry is stored.
  s = read_one(R"("settings_window_geometry": null)");
  EXPECT_FALSE(s->settings_window_geometry.has_value());
}

TEST(SettingsCodec, WholeDelayIsWrittenWithFraction) {
  auto s = read_one(R"("custom_shot": {"delay_sec": 3})");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->custom_shot.delay_sec, 3.0);
  auto text = encode_settings_plain(*s);
  // The whole number 3 was read into a double, so it comes back as 3.0. The comma in the searched
  // text makes sure that no further digits follow.
  EXPECT_NE(text->find("\"delay_sec\": 3.0,"), std::string::npos);
  s->custom_shot.delay_sec = 1.5;
  EXPECT_NE(encode_settings_plain(*s)->find("\"delay_sec\": 1.5,"), std::string::npos);
}

// Infinity and NaN are tried separately because both must be stopped before any text is made.
TEST(SettingsCodec, NonFiniteDelayIsRefusedByTheEncoder) {
  Settings s;
  s.custom_shot.delay_sec = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(encode_settings_plain(s).ok());
  s.custom_shot.delay_sec = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(encode_settings_plain(s).ok());
}

// The two texts fill the first two fields. Unlike a geometry, the top record may be short, and the
// remaining fields take the values for absent keys, which is why autostart is false here.
TEST(SettingsCodec, ArrayFormReadsByPosition) {
  auto s = read_settings(R"(["F2", "Alt+F2"])");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->capture_shortcut, "F2");
  EXPECT_EQ(s->custom_shot_hotkey, "Alt+F2");
  EXPECT_EQ(s->capture_copy_hotkey, "Alt+C");
  EXPECT_FALSE(s->autostart);
}

TEST(SettingsCodec, TextsKeepNonAsciiAndEscapeControls) {
  Settings s;
  s.quick_save_dir = "/home/用户/图片\t\"x\"";
  auto text = encode_settings_plain(s);
  // In this raw literal \t is a backslash and a letter, so the check sees the escaped tab, while
  // the Chinese characters must appear as they are.
  EXPECT_NE(text->find(R"("quick_save_dir": "/home/用户/图片\t\"x\"",)"), std::string::npos);
  auto back = read_settings(*text);
  EXPECT_EQ(back->quick_save_dir, s.quick_save_dir);
}

// Empty lists stay on one line despite the indented layout, and an absent geometry is written as
// null instead of being left out. The second search also fixes custom_presets as the last key of
// its record.
TEST(SettingsCodec, EmptyListsAndNullGeometryLayout) {
  auto text = *encode_settings_plain(default_settings());
  EXPECT_NE(text.find("  \"settings_window_geometry\": null,\n"), std::string::npos);
  EXPECT_NE(text.find("    \"custom_presets\": []\n  },\n"), std::string::npos);
  EXPECT_NE(text.find("  \"feedback_prompt_history\": [],\n"), std::string::npos);
  Settings s;
  // Deliberately unsorted, to show that a list keeps its order through writing and reading.
  s.feedback_prompt_history = {3, 1, 2};
  auto back = read_settings(*encode_settings_plain(s));
  EXPECT_EQ(back->feedback_prompt_history, (std::vector<uint64_t>{3, 1, 2}));
}
