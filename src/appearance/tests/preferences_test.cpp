/*
 * Checks the normalising functions on exact matches, near misses and limits; they keep no state,
 * so the order of the calls is free.
 */
#include <gtest/gtest.h>

#include "appearance/preferences.h"

using namespace appearance;

TEST(Preferences, UiThemeIsOneOfThree) {
  EXPECT_EQ(normalize_ui_theme("dark"), "dark");
  EXPECT_EQ(normalize_ui_theme("light"), "light");
  EXPECT_EQ(normalize_ui_theme("Dark"), "system");
  EXPECT_EQ(normalize_ui_theme(""), "system");
}

TEST(Preferences, TrayIconThemeKeepsKnownIdsOnly) {
  for (const char* kept : {"03", "07", "10", "auto", "default"}) EXPECT_EQ(normalize_tray_icon_theme(kept), kept);
  // Near misses: "02" and "11" lie just outside the kept ids, "7" lacks its zero and "Auto"
  // differs in case.
  for (const char* other : {"01", "02", "11", "custom", "7", "Auto", ""}) {
    EXPECT_EQ(normalize_tray_icon_theme(other), "default") << other;
  }
}

TEST(Preferences, FontFamilyIsTrimmedOfUnicodeSpace) {
  EXPECT_EQ(normalize_ui_font_family("  Segoe UI  "), "Segoe UI");
  // U+3000 and U+00A0 take several bytes in UTF-8, so trimming has to go by character, not by
  // byte.
  EXPECT_EQ(normalize_ui_font_family("\t\u3000Noto Sans CJK SC\u00A0\n"), "Noto Sans CJK SC");
  EXPECT_EQ(normalize_ui_font_family("   "), "Microsoft YaHei");
  // White space made up only of multibyte characters also leaves nothing, so the default applies.
  EXPECT_EQ(normalize_ui_font_family("\u2003\u3000"), "Microsoft YaHei");
  EXPECT_EQ(normalize_ui_font_family(""), "Microsoft YaHei");
  // Inner spaces and non-space multibyte ends stay.
  EXPECT_EQ(normalize_ui_font_family(" 微软 雅黑 "), "微软 雅黑");
  // A malformed byte is not white space and is kept as given.
  EXPECT_EQ(normalize_ui_font_family(" \xFF "), "\xFF");
}

TEST(Preferences, FontSizeIsClamped) {
  EXPECT_EQ(clamp_ui_font_size(0), 10u);
  EXPECT_EQ(clamp_ui_font_size(9), 10u);
  // Both limits, 10 here and 24 below, belong to the range.
  EXPECT_EQ(clamp_ui_font_size(10), 10u);
  EXPECT_EQ(clamp_ui_font_size(17), 17u);
  EXPECT_EQ(clamp_ui_font_size(24), 24u);
  EXPECT_EQ(clamp_ui_font_size(30), 24u);
  // The largest 32-bit value is clamped like any other size that is too big.
  EXPECT_EQ(clamp_ui_font_size(4294967295u), 24u);
}
