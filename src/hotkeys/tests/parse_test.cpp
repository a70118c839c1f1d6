/*
 * Checks parse_shortcut with tables: texts it accepts and the hot key each gives, spellings that
 * must agree, and texts it refuses with the exact message. Expected values come from
 * platform::make_hotkey, so the parser is measured against hot keys that never passed through
 * text. Together the rows describe the grammar: modifiers joined by "+", then one key at the end,
 * with case ignored and spaces around each part dropped.
 */
#include "hotkeys/parse.h"

#include <gtest/gtest.h>

namespace hotkeys {
namespace {

using platform::Key;
using platform::kAlt;
using platform::kControl;
using platform::kShift;
using platform::kSuper;

// mods holds the expected modifier bits joined with |, and 0 stands for a bare key.
struct Accepted {
  const char* text;
  platform::Modifiers mods;
  Key key;
};

TEST(ParseShortcut, AcceptsEveryModifierAliasAndKeySpelling) {
  // The CmdOrCtrl spellings expect Control, while Cmd, Command and Super expect Super. A bare "7"
  // is the digit-row key; the numeric pad needs a Num or Numpad prefix. The last row upper-cases
  // to "SHIFT+KEYI" under Unicode rules, so folding ASCII letters alone would refuse it.
  const Accepted cases[] = {
      {"F1", 0, Key::F1},
      {"  F1  ", 0, Key::F1},
      {"\u3000F1\u00A0", 0, Key::F1},  // ideographic and no-break spaces trim too
      {"ctrl + shift + a", kControl | kShift, Key::KeyA},
      {"Control+Shift+KeyA", kControl | kShift, Key::KeyA},
      {"CONTROL+SHIFT+keya", kControl | kShift, Key::KeyA},
      {"Alt+F1", kAlt, Key::F1},
      {"Option+C", kAlt, Key::KeyC},
      {"CmdOrCtrl+X", kControl, Key::KeyX},
      {"CmdOrControl+X", kControl, Key::KeyX},
      {"CommandOrCtrl+X", kControl, Key::KeyX},
      {"CommandOrControl+X", kControl, Key::KeyX},
      {"Super+D", kSuper, Key::KeyD},
      {"Cmd+D", kSuper, Key::KeyD},
      {"Command+D", kSuper, Key::KeyD},
      {"Ctrl+Ctrl+Shift+Z", kControl | kShift, Key::KeyZ},  // a repeated modifier counts once
      {"Shift+F3", kShift, Key::F3},
      {"Pause", 0, Key::Pause},
      {"PauseBreak", 0, Key::Pause},
      {"F24", 0, Key::F24},
      {"Digit7", 0, Key::Digit7},
      {"7", 0, Key::Digit7},
      {"Num5", 0, Key::Numpad5},
      {"Numpad5", 0, Key::Numpad5},
      {"NumPlus", 0, Key::NumpadAdd},
      {"NumpadAdd", 0, Key::NumpadAdd},
      {"NumpadPlus", 0, Key::NumpadAdd},
      {"NumpadSubtract", 0, Key::NumpadSubtract},
      {"NumMultiply", 0, Key::NumpadMultiply},
      {"NumDivide", 0, Key::NumpadDivide},
      {"NumpadDecimal", 0, Key::NumpadDecimal},
      {"NumEnter", 0, Key::NumpadEnter},
      {"NumpadEqual", 0, Key::NumpadEqual},
      {"NumLock", 0, Key::NumLock},
      {"Up", 0, Key::ArrowUp},
      {"ArrowUp", 0, Key::ArrowUp},
      {"ArrowDown", 0, Key::ArrowDown},
      {"Left", 0, Key::ArrowLeft},
      {"ArrowRight", 0, Key::ArrowRight},
      {"PageUp", 0, Key::PageUp},
      {"PageDown", 0, Key::PageDown},
      {"Home", 0, Key::Home},
      {"End", 0, Key::End},
      {"Insert", 0, Key::Insert},
      {"Delete", 0, Key::Delete},
      {"Backspace", 0, Key::Backspace},
      {"Tab", 0, Key::Tab},
      {"Enter", 0, Key::Enter},
      {"Space", 0, Key::Space},
      {"Esc", 0, Key::Escape},
      {"Escape", 0, Key::Escape},
      {"CapsLock", 0, Key::CapsLock},
      {"ScrollLock", 0, Key::ScrollLock},
      {"PrintScreen", 0, Key::PrintScreen},
      {"`", 0, Key::Backquote},
      {"Backquote", 0, Key::Backquote},
      {"\\", 0, Key::Backslash},
      {"Backslash", 0, Key::Backslash},
      {"Ctrl+[", kControl, Key::BracketLeft},
      {"BracketRight", 0, Key::BracketRight},
      {",", 0, Key::Comma},
      {"Alt+=", kAlt, Key::Equal},
      {"Alt+-", kAlt, Key::Minus},
      {"Period", 0, Key::Period},
      {"'", 0, Key::Quote},
      {"Semicolon", 0, Key::Semicolon},
      {"Slash", 0, Key::Slash},
      {"VolumeUp", 0, Key::AudioVolumeUp},
      {"AudioVolumeDown", 0, Key::AudioVolumeDown},
      {"VolumeMute", 0, Key::AudioVolumeMute},
      {"MediaPlay", 0, Key::MediaPlay},
      {"MediaPause", 0, Key::MediaPause},
      {"MediaPlayPause", 0, Key::MediaPlayPause},
      {"MediaStop", 0, Key::MediaStop},
      {"MediaTrackNext", 0, Key::MediaTrackNext},
      {"MediaTrackPrev", 0, Key::MediaTrackPrevious},
      {"MediaTrackPrevious", 0, Key::MediaTrackPrevious},
      {"\u017Fhift+key\u0131", kShift, Key::KeyI},  // Unicode upper case: long s, dotless i
  };
  for (const auto& c : cases) {
    auto r = parse_shortcut(c.text);
    // ASSERT ends the test here, so a failed result is not dereferenced below; the error text is
    // read only when the check fails.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(*r, platform::make_hotkey(c.mods, c.key)) << c.text;
  }
}

TEST(ParseShortcut, AliasesGiveEqualHotKeysAndIds) {
  // The two texts of a pair differ only in case, alias, spacing or modifier order, none of which
  // may reach the result.
  const std::pair<const char*, const char*> same[] = {
      {"NUMPAD5", "num5"}, {"PAUSEBREAK", "pause"}, {"Control+Shift+KeyA", "ctrl + shift + a"},
      {"Esc", "Escape"},   {"Shift+Ctrl+A", "Ctrl+Shift+A"}, {"Super+A", "Command+A"},
  };
  for (const auto& [a, b] : same) {
    auto x = parse_shortcut(a);
    auto y = parse_shortcut(b);
    ASSERT_TRUE(x.ok() && y.ok()) << a << " / " << b;
    EXPECT_EQ(*x, *y) << a << " / " << b;
    // Ids are compared on their own, so the check holds whichever fields == looks at.
    EXPECT_EQ(x->id, y->id);
  }
  // One more modifier, or another key, must change the id.
  EXPECT_NE(parse_shortcut("Ctrl+A")->id, parse_shortcut("Ctrl+Shift+A")->id);
  EXPECT_NE(parse_shortcut("F1")->id, parse_shortcut("F2")->id);
}

TEST(ParseShortcut, RefusesWithTheTextAsPassedIn) {
  // The rows cover blank texts, modifiers with no key, empty parts around "+", two keys, a key
  // ahead of its modifier, and unknown names. "Ctrl+ +A" has a middle part that is empty once
  // trimmed. F0 and F25 sit just outside the accepted function keys, whose upper end F24 is in the
  // first table.
  const char* refused[] = {
      "",            "   ",        "Ctrl",       "ctrl+shift",  "Ctrl+",     "+A",        "Ctrl++A",
      "Ctrl+A+B",    "A+Ctrl",     "Win+A",      "Meta+A",      "Win",       "Meta",      "F25",
      "F0",          "KeyAA",      "IntlBackslash", "Ctrl+ +A", "Hyper+A",   "Ctrl+Shift+", " Ctrl + A + ",
  };
  for (const char* text : refused) {
    auto r = parse_shortcut(text);
    ASSERT_FALSE(r.ok()) << "'" << text << "' parsed";
    // The message must quote the argument untouched: " Ctrl + A + " keeps its outer spaces, so an
    // error built from the trimmed text would fail here.
    EXPECT_EQ(r.error(), std::string("无法识别的快捷键: ") + text);
  }
}

}  // namespace
}  // namespace hotkeys
