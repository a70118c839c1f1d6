/*
 * Checks the texts and the sound of the save notification through saved_notification and
 * saved_titles, so nothing is shown on the desktop.
 */
#include <gtest/gtest.h>

#include "save_config/notify_saved.h"

namespace save_config {
namespace {

TEST(NotifySaved, SavedShowsTheNameThenThePathWithASound) {
  auto n = saved_notification(true, "/home/u/Pictures/a.png", "", i18n::kEnglish);
  EXPECT_EQ(n.title, "Screenshot saved");
  EXPECT_EQ(n.body, "a.png\n/home/u/Pictures/a.png");
  EXPECT_FALSE(n.sound_name.empty());
  // A path without a last component is shown whole.
  EXPECT_EQ(saved_notification(true, "/", "", i18n::kEnglish).body, "/\n/");
}

TEST(NotifySaved, FailedShowsTheErrorAsItIsWithoutSound) {
  // Language 1 is simplified Chinese; an empty error leaves the body empty rather than bringing in
  // other text.
  auto n = saved_notification(false, "", "", 1);
  EXPECT_EQ(n.title, "截图保存失败");
  EXPECT_EQ(n.body, "");
  EXPECT_TRUE(n.sound_name.empty());
  EXPECT_EQ(saved_notification(false, "/x", "复制到剪贴板失败: busy", i18n::kEnglish).body, "复制到剪贴板失败: busy");
}

TEST(NotifySaved, EveryLanguageHasBothTitles) {
  for (i18n::LanguageIndex i = 0; i < i18n::kLanguageCount; ++i) {
    const auto t = saved_titles(i);
    EXPECT_GT(std::string(t.saved).size(), 0u) << int(i);
    // Equal titles would make a failed save look like a successful one.
    EXPECT_NE(std::string(t.saved), std::string(t.failed)) << int(i);
  }
  // Fixed indices catch rows that were swapped, which the loop above cannot notice.
  EXPECT_STREQ(saved_titles(7).saved, "Capture d’écran enregistrée");
  EXPECT_STREQ(saved_titles(14).failed, "Kunde inte spara skärmbilden");
  // 200 lies outside the table and falls back to English.
  EXPECT_STREQ(saved_titles(200).saved, "Screenshot saved");
}

}  // namespace
}  // namespace save_config
