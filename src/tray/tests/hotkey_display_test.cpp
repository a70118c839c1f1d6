#include "tray/hotkey_display.h"

#include <gtest/gtest.h>

namespace tray {
namespace {

TEST(HotkeyDisplayText, TableOfTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"   ", ""},
      {"F1", "F1"},
      {"Pause", "Pause"},
      {"Alt+F1", "Alt + F1"},
      {"Control+Shift+KeyA", "Ctrl + Shift + A"},
      {"ctrl + shift + a", "Ctrl + Shift + a"},
      {"Option+Digit7", "Alt + 7"},
      {"Super+KeyK", "Win + K"},
      {"Meta+Win+Cmd+Command+x", "Win + Win + Win + Win + x"},
      {"KeyK", "K"},
      {"Key", "Key"},            // three characters: kept
      {"Digit", "Digit"},        // five characters: kept
      {"keyboard", "board"},     // four or more starting "key" lose it, whatever follows
      {"DIGIT12", "12"},
      {"Ctrl++A", "Ctrl +  + A"},  // an empty piece is an empty label
      {" F1 ", "F1"},
      {"ArrowUp", "ArrowUp"},    // the tray has no arrows of its own
      {"\u212Aey\u00E9", "\u00E9"},  // a Kelvin sign lower-cases to k: three characters go, not bytes
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(hotkey_display_text(text), shown) << text;
}

}  // namespace
}  // namespace tray
