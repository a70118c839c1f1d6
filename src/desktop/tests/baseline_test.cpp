/*
 * Exercises the baseline record in two layers. The codec tests compare text and records directly,
 * while the fixture tests run capture and restore against an in-memory desktop and the real file
 * functions. Journals show which steps took effect and in what order, and the stored values show
 * the outcome. Tests that look at restore steps clear the journal first, so that earlier changes
 * do not count.
 */
#include "desktop/baseline.h"

#include <gtest/gtest.h>

#include <fstream>

#include "desktop/tests/fake_desktop_settings.h"
#include "platform/fs.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace desktop {
namespace {

using platform::DesktopPart;

// Gives an empty string when the file cannot be read, so a comparison fails without an exception.
std::string file_text() {
  auto text = platform::read_file(*baseline_path());
  return text ? *text : "";
}

// Bypasses the encoder so that damaged text can be planted. The temporary stream closes at the end
// of the statement, so the text is written out before the next call reads it.
void write_baseline_file(const std::string& text) { std::ofstream(*baseline_path(), std::ios::binary) << text; }

TEST(BaselineFile, WritesTheRecordInOrderWithTwoSpacesAndAnAbsentPanelAsNull) {
  Baseline b;
  b.theme = {{"org.gnome.desktop.interface color-scheme", "'default'"}};
  b.wallpaper = {{"k", ""}};
  EXPECT_EQ(encode_baseline(b),
            "{\n"
            "  \"theme\": {\n"
            "    \"org.gnome.desktop.interface color-scheme\": \"'default'\"\n"
            "  },\n"
            "  \"wallpaper\": {\n"
            "    \"k\": \"\"\n"
            "  },\n"
            "  \"icons\": {},\n"
            "  \"taskbar_autohide\": null\n"
            "}");
  // Round trips are checked with the panel absent and then present, since null and an object take
  // different branches in the decoder.
  EXPECT_EQ(decode_baseline(encode_baseline(b)), b);
  b.taskbar_autohide = platform::SavedValues{{"p", "true"}};
  EXPECT_EQ(decode_baseline(encode_baseline(b)), b);
}

TEST(BaselineFile, ReadsOnlyAWholeWellFormedRecord) {
  struct Case {
    const char* text;
    bool readable;
  };
  const Case cases[] = {
      {R"({"icons":{},"wallpaper":{},"theme":{"a":"1"}})", true},                        // any order, no panel
      {R"({"theme":{},"wallpaper":{},"icons":{},"taskbar_autohide":null,"x":5})", true},  // null panel, extra key
      {R"({"theme":{},"wallpaper":{},"icons":{},"taskbar_autohide":{"p":"1"}})", true},
      {"", false},
      {"not json", false},
      {R"({"theme":{},"wallpaper":{})", false},                                    // cut short by a crash
      {R"({"theme":{},"wallpaper":{}})", false},                                   // icons missing
      {R"({"theme":{},"theme":{},"wallpaper":{},"icons":{}})", false},             // repeated key
      {R"({"theme":{"a":"1","a":"2"},"wallpaper":{},"icons":{}})", false},         // repeated value name
      {R"({"theme":{"a":1},"wallpaper":{},"icons":{}})", false},                   // value not a text
      {R"({"theme":[],"wallpaper":{},"icons":{}})", false},                        // part not an object
      {R"({"theme":{},"wallpaper":{},"icons":{},"taskbar_autohide":true})", false},
      {R"([1,2])", false},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_baseline(c.text).has_value(), c.readable) << c.text;
}

class BaselineTest : public ::testing::Test {
 protected:
  TempHome home;
  FakeDesktopSettings desk;
};

TEST_F(BaselineTest, IsTakenOnceAndNeverReplacedWhileHeld) {
  ASSERT_EQ(capture_baseline(desk), kOk);
  const std::string first = file_text();
  // Proves that the first capture holds the original picture; otherwise two equal but wrong files
  // would pass the last check.
  ASSERT_NE(first.find("cat.png"), std::string::npos);
  desk.values[DesktopPart::wallpaper]["picture-uri"] = "'file:///stock.png'";
  desk.values[DesktopPart::theme]["color-scheme"] = "'prefer-dark'";
  ASSERT_EQ(capture_baseline(desk), kOk);
  EXPECT_EQ(file_text(), first);
}

TEST_F(BaselineTest, RestorePutsEveryPartBackInOrderAndDeletesTheFile) {
  const auto before = desk.values;
  ASSERT_EQ(capture_baseline(desk), kOk);
  desk.set_dark(true);
  desk.set_stock_wallpaper(true);
  desk.set_icons_visible(false);
  desk.set_panel_autohide(true);
  // The four setters above wrote to the journal too; only the restore's steps may remain.
  desk.journal.clear();
  ASSERT_EQ(restore_baseline(desk), kOk);
  EXPECT_EQ(desk.journal, (std::vector<std::string>{"put_back theme", "put_back wallpaper", "put_back icons", "put_back panel"}));
  EXPECT_EQ(desk.values, before);
  EXPECT_FALSE(read_baseline());
  // The first restore deleted the file, so a second one has nothing to put back.
  EXPECT_EQ(restore_baseline(desk), std::string(kNoBaselineText));
}

// Each round makes one later part fail. In the "icons" round, theme and wallpaper have been put
// back, so `earlier` and the journal both hold those two steps and the failing step is in neither.
TEST_F(BaselineTest, AFailingPartEndsTheRestoreAndKeepsTheFileForAnotherTry) {
  std::vector<std::string> earlier;  // the steps that took effect before the failing one
  for (const char* part : {"theme", "wallpaper", "icons", "panel"}) {
    ASSERT_EQ(capture_baseline(desk), kOk);
    desk.journal.clear();
    desk.fail = {{std::string("put_back ") + part, "boom"}};
    EXPECT_EQ(restore_baseline(desk), std::string("boom")) << part;
    EXPECT_TRUE(read_baseline()) << part;
    EXPECT_EQ(desk.journal, earlier) << part;
    // Added only after the comparison, because this part takes effect from the next round on.
    earlier.push_back(std::string("put_back ") + part);
    desk.fail.clear();
    // With the failure cleared, the retry succeeds from the kept file and deletes it, so the next
    // round starts with a fresh capture.
    ASSERT_EQ(restore_baseline(desk), kOk);
  }
}

TEST_F(BaselineTest, PartsTheDesktopLacksAreNeitherKeptNorPutBack) {
  desk.caps.icons = false;
  desk.caps.panel_autohide = false;
  ASSERT_EQ(capture_baseline(desk), kOk);
  auto b = read_baseline();
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->icons.empty());
  EXPECT_FALSE(b->taskbar_autohide);
  desk.journal.clear();
  ASSERT_EQ(restore_baseline(desk), kOk);
  EXPECT_EQ(desk.journal, (std::vector<std::string>{"put_back theme", "put_back wallpaper", "put_back icons"}));
  // The fake replaces the whole part with the empty map, so looking the name up yields an empty
  // string rather than the earlier "true".
  EXPECT_EQ(desk.values[DesktopPart::icons]["show-desktop-icons"], "");  // an empty part writes nothing back
}

TEST_F(BaselineTest, ADamagedFileCountsAsNoBaselineAndIsReplacedByTheNextCapture) {
  // The closing brace of the outer object is missing, so parsing fails although the file exists.
  write_baseline_file(R"({"theme":{},"wallpaper":{})");
  EXPECT_FALSE(read_baseline());
  EXPECT_EQ(restore_baseline(desk), std::string(kNoBaselineText));
  ASSERT_EQ(capture_baseline(desk), kOk);
  EXPECT_TRUE(read_baseline());
}

// A part that cannot be read stops the capture before anything changes: switching on then
// fails, instead of keeping a baseline that would put the wrong value back.
TEST_F(BaselineTest, AValueThatCannotBeReadTakesNoBaselineAndStopsTheSwitch) {
  // Theme is saved before wallpaper, so this fails halfway through; the part already read stays in
  // memory and no file appears.
  desk.fail = {{"save wallpaper", "xfconf-query 超时"}};
  EXPECT_EQ(capture_baseline(desk), std::string("读取桌面设置失败: xfconf-query 超时"));
  EXPECT_FALSE(read_baseline());
}

TEST_F(BaselineTest, AFailedWriteIsReportedAndLeavesNoBaseline) {
  // Creates the settings folder while writes still work, so the failure below comes from writing
  // the file and not from preparing its folder.
  ASSERT_TRUE(baseline_path());
  Status err;
  {
    // Confined to this block, so the checks that follow run after the object is gone.
    FailingWrites failing;
    err = capture_baseline(desk);
  }
  ASSERT_TRUE(err);
  // `rfind` with position 0 can match only at the start, which makes this a prefix test that
  // leaves the system's own error text open.
  EXPECT_EQ(err->rfind("写入基线失败: ", 0), 0u) << *err;
  EXPECT_FALSE(read_baseline());
}

}  // namespace
}  // namespace desktop
