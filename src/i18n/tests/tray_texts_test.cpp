/*
 * Checks the tray text table and the two functions that fill its templates. Lookups are tried at
 * known indexes and past the end, every language is checked for its placeholders, and finished
 * lines are compared in full.
 */
#include "i18n/tray_texts.h"

#include <gtest/gtest.h>

namespace i18n {
namespace {

TEST(TrayTexts, LanguagesByIndexWithEnglishBeyondTheTable) {
  EXPECT_EQ(texts_for_language(0).quit_label, "Quit");
  EXPECT_EQ(texts_for_language(1).quit_label, "退出");
  EXPECT_EQ(texts_for_language(1).editor_label, "编辑图片…");
  EXPECT_EQ(texts_for_language(2).editor_label, "Edit Image…");  // English everywhere but zh-CN
  EXPECT_EQ(texts_for_language(11).settings_title, "إعدادات Vantrix");
  EXPECT_EQ(texts_for_language(14).restart_label, "Starta om");
  // Far outside the table, so the English row answers.
  EXPECT_EQ(texts_for_language(200).shot_label, "Screenshot");
  for (i18n::LanguageIndex i = 0; i < i18n::kLanguageCount; ++i) {
    const TrayTexts& t = texts_for_language(i);
    // A template without "{}" would drop the key without an error, so this loop guards each new
    // translation.
    EXPECT_NE(t.tooltip_with_key.find("{}"), std::string_view::npos) << int(i);
    EXPECT_NE(t.ready_with_key.find("{}"), std::string_view::npos) << int(i);
    EXPECT_NE(t.presentation.templ.find("{}"), std::string_view::npos) << int(i);
  }
}

TEST(TrayTexts, PresentationLineJoinsThePresentParts) {
  const TrayTexts& en = texts_for_language(0);
  // Light is named although dark is false: the theme part is present in each line, the other two
  // only when set.
  EXPECT_EQ(presentation_line(en, true, false, true), "Presentation: Hide icons | Light | Change wallpaper");
  EXPECT_EQ(presentation_line(en, false, true, false), "Presentation: Dark");
  EXPECT_EQ(presentation_line(texts_for_language(1), true, true, true), "演示模式：隐藏图标 ｜ 深色 ｜ 更换壁纸");
  // The space before the colon comes from the French template, not from the joining code.
  EXPECT_EQ(presentation_line(texts_for_language(7), false, false, true), "Présentation : Clair | Changer le fond");
}

TEST(TrayTexts, KeyIsPutInLiterally) {
  // A key that looks like a placeholder must come out unchanged, which shows that it is not
  // formatted a second time.
  EXPECT_EQ(with_key(texts_for_language(0).tooltip_with_key, "{}"), "Vantrix — press {} to capture");
  EXPECT_EQ(with_key(texts_for_language(3).ready_with_key, "F1"), "✅ Vantrix 準備完了（トレイ常駐）。F1 でキャプチャ。");
}

}  // namespace
}  // namespace i18n
