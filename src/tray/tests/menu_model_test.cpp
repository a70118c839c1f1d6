/*
 * Checks the texts of the tray menu and its tooltip by passing in settings, registration results
 * and slot statuses built by hand, with no icon involved. The tests contrast two sources for a key
 * text: right after start-up it can come from what registered, while a refresh goes by slot
 * status. Others cover the tooltip's two lines and the order of the menu entries. The tests share
 * just the English text table and a status helper, so they do not depend on their order.
 */
#include "tray/menu_model.h"

#include <gtest/gtest.h>

namespace tray {
namespace {

const i18n::TrayTexts& en = i18n::texts_for_language(0);

// Gives the seven slots one shared status, so a test then overwrites just the slots it is about.
hotkeys::ShortcutStatusMap all(const char* status) {
  return {status, status, status, status, status, status, status};
}

TEST(MenuModel, StartupShowsRegisteredTextsAndTheOtherSettingsAsSet) {
  settings::Settings s;
  // The blanks around F1 must not reach the label: the expected text takes F1 from
  // capture_registered.
  s.capture_shortcut = " F1 ";
  s.custom_shot_hotkey = "Alt+KeyS";
  s.capture_copy_hotkey = "Control+Shift+KeyA";
  s.paste_hotkey = "F3";
  s.hide_all_hotkey = "";
  hotkeys::StartupHotkeys reg;
  reg.capture_registered = "F1";
  reg.custom_shot_registered = "Alt+KeyS";
  // The paste key failed to register, and still shows right after start-up.
  reg.failures = {{"Paste", "F3"}};

  const HotkeyEntryTexts keys = startup_entry_texts(en, s, reg);
  EXPECT_EQ(keys, (HotkeyEntryTexts{"Screenshot\tF1", "Capture & Copy\tCtrl + Shift + A", "Custom Capture\tAlt + S",
                                    "Paste\tF3", "Hide all pins"}));

  // With nothing registered, the capture and custom-shot labels lose their keys even though both
  // settings are filled.
  hotkeys::StartupHotkeys none;
  const HotkeyEntryTexts bare = startup_entry_texts(en, s, none);
  EXPECT_EQ(bare.shot, "Screenshot");
  EXPECT_EQ(bare.custom_shot, "Custom Capture");
}

TEST(MenuModel, StartupShotShowsTheRegisteredTextNotItsDisplayForm) {
  settings::Settings s;
  s.capture_shortcut = "Control+Shift+KeyA";
  hotkeys::StartupHotkeys reg;
  reg.capture_registered = "Control+Shift+KeyA";
  EXPECT_EQ(startup_entry_texts(en, s, reg).shot, "Screenshot\tControl+Shift+KeyA");
  EXPECT_EQ(startup_tooltip_base(en, s, reg), "Vantrix — press Control+Shift+KeyA to capture");
  // After any refresh both show the display form.
  EXPECT_EQ(refresh_entry_texts(en, s, all("ok")).shot, "Screenshot\tCtrl + Shift + A");
  EXPECT_EQ(refresh_tooltip_base(en, s, all("ok")), "Vantrix — press Ctrl + Shift + A to capture");
}

TEST(MenuModel, RefreshShowsKeysOnlyForSlotsThatAreOk) {
  settings::Settings s;
  auto status = all("ok");
  // Paste and capture still have keys in the default settings, so their bare labels below come
  // from the status alone.
  status.paste = "conflict";
  status.capture = "conflict";
  const HotkeyEntryTexts keys = refresh_entry_texts(en, s, status);
  EXPECT_EQ(keys, (HotkeyEntryTexts{"Screenshot", "Capture & Copy\tAlt + C", "Custom Capture\tAlt + F1", "Paste",
                                    "Hide all pins\tShift + F3"}));
}

TEST(MenuModel, TooltipFirstLineRules) {
  settings::Settings s;
  hotkeys::StartupHotkeys none;
  EXPECT_EQ(startup_tooltip_base(en, s, none), "Vantrix — shortcut in use, click the tray menu to capture");
  EXPECT_EQ(refresh_tooltip_base(en, s, all("conflict")), "Vantrix — shortcut in use, click the tray menu to capture");
  // A setting of blanks counts as no key. That selects a third first line, built from the plain
  // capture label, instead of the one saying the shortcut is in use.
  s.capture_shortcut = "  ";
  EXPECT_EQ(startup_tooltip_base(en, s, none), "Vantrix — Screenshot");
  EXPECT_EQ(refresh_tooltip_base(i18n::texts_for_language(1), s, all("unset")), "Vantrix — 截图");
}

TEST(MenuModel, FullTooltipDescribesTheStoredPreset) {
  settings::Settings s;
  EXPECT_EQ(full_tooltip("Vantrix — press F1 to capture", en, s),
            "Vantrix — press F1 to capture\nPresentation: Hide icons | Light | Change wallpaper");
  s.desktop_preset.theme = "dark";
  // With the icons not hidden, that part is dropped together with its separator, so two parts
  // remain.
  s.desktop_preset.icons_hidden = false;
  EXPECT_EQ(full_tooltip("x", en, s), "x\nPresentation: Dark | Change wallpaper");
  s.desktop_preset.theme = "Dark";  // only exactly "dark" is dark
  EXPECT_EQ(full_tooltip("x", en, s), "x\nPresentation: Light | Change wallpaper");
}

TEST(MenuModel, ElevenEntriesInOrder) {
  HotkeyEntryTexts keys{"Screenshot\tF1", "Capture & Copy", "Custom Capture", "Paste", "Hide all pins"};
  const auto entries = menu_entries(en, keys, true);
  std::vector<std::string> ids, texts;
  for (const auto& e : entries) {
    ids.push_back(e.id);
    texts.push_back(e.text);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"shot", "capture_copy", "custom_shot", "editor", "paste", "hide_all",
                                           "demo", "settings", "", "restart", "quit"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"Screenshot\tF1", "Capture & Copy", "Custom Capture", "Edit Image…",
                                             "Paste", "Hide all pins", "Presentation mode", "Settings", "", "Restart",
                                             "Quit"}));
  EXPECT_EQ(entries[6].kind, platform::TrayMenuEntry::Kind::CheckItem);
  EXPECT_TRUE(entries[6].checked);
  // Index 8 is the entry with the empty id and text, between settings and restart.
  EXPECT_EQ(entries[8].kind, platform::TrayMenuEntry::Kind::Separator);
}

}  // namespace
}  // namespace tray
