/*
 * Checks how a stored shortcut text and the key held by its slot combine into "unset", "ok" or
 * "conflict". Blank text decides first, whatever the slot holds; otherwise only an equal parsed
 * key counts as "ok". The second test runs the same rule over a whole settings record and its
 * written JSON.
 */
#include "hotkeys/status.h"

#include <gtest/gtest.h>

#include "hotkeys/parse.h"

namespace hotkeys {
namespace {

platform::HotKey hk(const char* text) { return *parse_shortcut(text); }

TEST(ShortcutStatus, ComparesTheParsedTextWithTheSlot) {
  ShortcutSlot held;
  held.store(hk("Control+Shift+KeyA"));
  ShortcutSlot empty;

  struct Case {
    const char* text;
    // A pointer, so that the cases share the two slots above.
    const ShortcutSlot* slot;
    const char* status;
  } cases[] = {
      {"", &held, "unset"},
      {" \t ", &held, "unset"},
      {"Control+Shift+KeyA", &held, "ok"},
      {" ctrl + SHIFT + a ", &held, "ok"},  // same modifiers and key, other spelling
      {"Ctrl+A", &held, "conflict"},        // a different hot key
      {"Ctrl+Shift+A", &empty, "conflict"}, // registration failed or never happened
      {"Ctrl+", &held, "conflict"},          // does not parse
  };
  // Streams the text so that a failure names its case.
  for (const auto& c : cases) EXPECT_EQ(shortcut_status(c.text, *c.slot), c.status) << c.text;
}

TEST(ShortcutStatus, RecordReadsTheSevenFieldsAgainstTheirOwnSlots) {
  ShortcutState state;
  settings::Settings s;
  s.capture_shortcut = "F1";
  s.custom_shot_hotkey = "Alt+F1";
  s.capture_copy_hotkey = "Alt+C";
  s.paste_hotkey = "F3";
  s.hide_all_hotkey = "Shift+F3";
  s.passthrough_hotkey = "";
  s.demo_hotkey = "Pause";
  // The capture_copy slot is left empty on purpose: its text "Alt+C" parses, yet must read
  // "conflict".
  state[Slot::capture].store(hk("F1"));
  state[Slot::custom_shot].store(hk("Alt+F1"));
  state[Slot::paste].store(hk("F3"));
  state[Slot::hide_all].store(hk("Shift+F3"));
  state[Slot::demo].store(hk("F1"));  // another slot's key: not this slot's text

  const ShortcutStatusMap map = shortcut_status_record(state, s);
  // The literal string pins the member order as well as the values.
  EXPECT_EQ(write_shortcut_map(map),
            R"({"capture":"ok","custom_shot":"ok","capture_copy":"conflict","paste":"ok","hide_all":"ok",)"
            R"("passthrough":"unset","demo":"conflict"})");
}

}  // namespace
}  // namespace hotkeys
