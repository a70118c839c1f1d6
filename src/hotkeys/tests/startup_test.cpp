/*
 * Follows stored shortcut texts through start-up: each goes to its slot and the fake facility, the
 * outcome goes to the log, and refused texts are gathered in a failure list. failure_notice then
 * turns that list into a title, a body and a record message in the chosen language. A refused key
 * does not stop the slots after it, and an empty list gives no notice.
 */
#include "hotkeys/startup.h"

#include <gtest/gtest.h>

#include "hotkeys/notice_texts.h"
#include "hotkeys/parse.h"
#include "platform/null_global_hotkeys.h"
#include "support/log_capture.h"

namespace hotkeys {
namespace {

// Unchecked dereference: the text must parse.
platform::HotKey hk(const char* text) { return *parse_shortcut(text); }

// Positions in kLanguageCodes; they have to move with that table.
constexpr i18n::LanguageIndex kEn = 0, kZhCn = 1, kJa = 3, kFr = 7;

struct Startup : ::testing::Test {
  platform::NullGlobalHotkeys facility;
  ShortcutState state;
  HotkeyContext ctx{facility, state};
  settings::Settings stored;  // the defaults: six set, click-through empty
};

TEST_F(Startup, RegistersEveryStoredKeyAndLogsEach) {
  stored.capture_shortcut = " F1 ";
  stored.passthrough_hotkey = "Ctrl+T";
  LogCapture log;
  const StartupHotkeys r = register_startup_hotkeys(ctx, stored, kEn);
  EXPECT_TRUE(r.failures.empty());
  // The stored text was " F1 "; the answer carries it trimmed.
  EXPECT_EQ(r.capture_registered, "F1");
  EXPECT_EQ(r.custom_shot_registered, "Alt+F1");
  // The six defaults plus the click-through key set above.
  EXPECT_EQ(facility.held().size(), 7u);
  EXPECT_EQ(log.count_containing("✅ 全局快捷键 F1 已注册。"), 1u);
  EXPECT_EQ(log.count_containing("✅ 自定义截图快捷键 Alt+F1 已注册。"), 1u);
  EXPECT_EQ(log.count_containing("✅ 演示模式快捷键 Pause 已注册。"), 1u);
  EXPECT_EQ(log.count_containing("鼠标穿透"), 0u);  // a good click-through registration writes no line
  EXPECT_FALSE(failure_notice(r.failures, kEn));
}

TEST_F(Startup, BlankSettingsRegisterNothing) {
  // Blanks rather than empty strings, so this also shows that text is trimmed before it is judged
  // unset.
  for (const SlotInfo& slot : kSlots) stored.*slot.field = "  ";
  LogCapture log;
  const StartupHotkeys r = register_startup_hotkeys(ctx, stored, kEn);
  EXPECT_EQ(facility.register_calls(), 0);
  EXPECT_FALSE(r.capture_registered);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Startup, FailuresAreListedInSlotOrderWithTheStoredText) {
  stored.capture_shortcut = " F1 ";
  facility.hold_elsewhere(hk("F1"), "BadAccess");
  facility.hold_elsewhere(hk("F3"), "BadAccess");
  stored.capture_copy_hotkey = "Ctrl+";  // does not parse: a failure too
  LogCapture log;
  const StartupHotkeys r = register_startup_hotkeys(ctx, stored, kEn);
  EXPECT_FALSE(r.capture_registered);
  // A parse failure and a system refusal share one list, and the stored text keeps its blanks.
  EXPECT_EQ(r.failures, (std::vector<FailureEntry>{{"Screenshot", " F1 "}, {"Capture & Copy", "Ctrl+"}, {"Paste", "F3"}}));
  // The stored blanks explain the double spaces around F1.
  EXPECT_EQ(log.count_containing(
                "⚠ 全局快捷键  F1  注册失败(注册快捷键失败: BadAccess)；可能被其他截图工具占用。可经系统托盘菜单截图，或再次启动本程序触发截图。"),
            1u);
  EXPECT_EQ(log.count_containing("⚠ 贴图快捷键 F3 注册失败(注册贴图快捷键失败: BadAccess)；可经托盘中键贴图。"), 1u);

  auto notice = failure_notice(r.failures, kEn);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, "Failed to register shortcut");
  EXPECT_EQ(notice->body, "Screenshot:  F1 \nCapture & Copy: Ctrl+\nPaste: F3\nMay be in use by another app");
  // The record message joins the texts with commas and leaves the labels out.
  EXPECT_EQ(notice->record_message, " F1 ,Ctrl+,F3");
}

TEST_F(Startup, NoticeFollowsTheLanguage) {
  facility.hold_elsewhere(hk("F3"), "BadAccess");
  facility.hold_elsewhere(hk("Alt+F1"), "BadAccess");
  const std::vector<FailureEntry> zh = register_startup_hotkeys(ctx, stored, kZhCn).failures;
  auto notice = failure_notice(zh, kZhCn);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, "快捷键注册失败");
  // Alt+F1 comes first although F3 was blocked first: slot order decides.
  EXPECT_EQ(notice->body, "自定义截图：Alt+F1\n贴图：F3\n可能被其他软件占用");

  // The separator belongs to the language: French puts a space before the colon, while Chinese and
  // Japanese use a full-width one.
  EXPECT_EQ(failure_notice({{"Coller", "F3"}}, kFr)->body, "Coller : F3\nPeut être utilisé par une autre application");
  EXPECT_EQ(failure_line(notice_texts(kJa), "ピン留め", "F3"), "ピン留め：F3");
}

TEST(BareLabel, DropsTrailingEllipsesThenDots) {
  // Ellipses go first and dots second, one pass each. "Capture…." ends in a dot, so only that dot
  // goes; "Capture.…" loses the ellipsis and then the dot.
  const std::pair<const char*, const char*> cases[] = {
      {"Custom Capture", "Custom Capture"}, {"Edit Image…", "Edit Image"}, {"Capture….", "Capture…"},
      {"Capture.…", "Capture"},             {"Go...", "Go"},               {"……", ""},
      {"截图并复制", "截图并复制"},
  };
  for (const auto& [label, name] : cases) EXPECT_EQ(bare_label(label), name) << label;
}

}  // namespace
}  // namespace hotkeys
