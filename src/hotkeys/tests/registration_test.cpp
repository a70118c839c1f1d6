/*
 * Exercises hot-key registration, the setter and the reset against a fake system facility, a
 * temporary settings home and a counting tray hook. The tests compare the places a change can
 * reach: the facility's registrations, the in-memory slots, the settings file and the tray. The
 * setter gets the new key registered before it gives up the old one, and refreshes the tray only
 * after a good save. The reset works the other way round: it saves first and only then touches the
 * slots.
 */
#include "hotkeys/registration.h"

#include <gtest/gtest.h>

#include "hotkeys/parse.h"
#include "hotkeys/status.h"
#include "i18n/tray_hooks.h"
#include "platform/null_global_hotkeys.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace hotkeys {
namespace {

// Dereferences the parse result unchecked, so callers must pass text that parses, such as
// "Ctrl+Shift+V".
platform::HotKey hk(const char* text) { return *parse_shortcut(text); }

// Each test gets its own settings home, facility, empty slots and refresh counter, so no key or
// saved setting carries over.
class Registration : public ::testing::Test {
 protected:
  Registration() {
    i18n::set_tray_hooks({[this] { ++tray_refreshes; }, {}});
  }
  // The installed hook captures this fixture but lives in process-wide state, so it has to be
  // emptied before the counter goes away.
  ~Registration() override { i18n::set_tray_hooks({}); }

  // The slots as start-up leaves them: every stored default registered.
  void register_defaults() {
    // Read from the file, so a test that updates the settings first gets those texts registered
    // instead of the defaults.
    const settings::Settings s = settings::load_settings();
    // A failed ASSERT leaves only this helper, not the calling test. Blank texts, such as the
    // default click-through one, succeed without registering anything.
    for (const SlotInfo& slot : kSlots) ASSERT_TRUE(register_slot_hotkey(ctx, slot.slot, s.*slot.field).ok());
  }

  TempHome home;
  platform::NullGlobalHotkeys facility;
  ShortcutState state;
  HotkeyContext ctx{facility, state};
  int tray_refreshes = 0;
};

TEST_F(Registration, RoutineAnswersTrimmedTextExceptForClickThroughAndPresentation) {
  auto capture = register_slot_hotkey(ctx, Slot::capture, "  F1 ");
  ASSERT_TRUE(capture.ok());
  EXPECT_EQ(*capture, "F1");
  auto demo = register_slot_hotkey(ctx, Slot::demo, " Pause ");
  ASSERT_TRUE(demo.ok());
  // The blanks survive only in the answer; the key that gets registered is plain Pause.
  EXPECT_EQ(*demo, " Pause ");
  EXPECT_TRUE(state[Slot::capture].holds(hk("F1")));
  EXPECT_TRUE(facility.holds(hk("Pause")));

  // Blank text is a success that leaves the slot empty, not a parse error.
  auto blank = register_slot_hotkey(ctx, Slot::paste, "   ");
  ASSERT_TRUE(blank.ok());
  EXPECT_EQ(*blank, "");
  EXPECT_FALSE(state[Slot::paste].get());
}

TEST_F(Registration, RoutineRefusalsNameTheSlotAndTheReason) {
  facility.hold_elsewhere(hk("F3"), "held by xbindkeys");
  auto paste = register_slot_hotkey(ctx, Slot::paste, "F3");
  ASSERT_FALSE(paste.ok());
  // The slot's own wording comes first, then the facility's reason unchanged.
  EXPECT_EQ(paste.error(), "注册贴图快捷键失败: held by xbindkeys");
  EXPECT_FALSE(state[Slot::paste].get());

  auto bad = register_slot_hotkey(ctx, Slot::passthrough, " Ctrl+ ");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "无法识别的快捷键:  Ctrl+ ");  // quoted as passed in for this slot
  auto bad_capture = register_slot_hotkey(ctx, Slot::capture, " Ctrl+ ");
  EXPECT_EQ(bad_capture.error(), "无法识别的快捷键: Ctrl+");
}

TEST_F(Registration, SetterRegistersTheNewKeyThenDropsTheOld) {
  register_defaults();
  ASSERT_EQ(set_slot_hotkey(ctx, Slot::paste, "  Ctrl+Shift+V "), kOk);
  EXPECT_TRUE(facility.holds(hk("Ctrl+Shift+V")));
  // F3 came from register_defaults, so its absence shows that the setter released it.
  EXPECT_FALSE(facility.holds(hk("F3")));
  EXPECT_TRUE(state[Slot::paste].holds(hk("Ctrl+Shift+V")));
  EXPECT_EQ(settings::load_settings().paste_hotkey, "Ctrl+Shift+V");  // trimmed, not normalised
  EXPECT_EQ(tray_refreshes, 1);
  EXPECT_EQ(shortcut_status_record(state, settings::load_settings()).paste, "ok");
}

TEST_F(Registration, SameHotKeySpelledDifferentlyIsSavedWithoutTouchingTheSystem) {
  ASSERT_EQ(set_slot_hotkey(ctx, Slot::capture, "Control+Shift+KeyA"), kOk);
  // Counted after the first set, which does register, so that only the respelling is measured.
  const int registers = facility.register_calls();
  const int unregisters = facility.unregister_calls();
  ASSERT_EQ(set_slot_hotkey(ctx, Slot::capture, "ctrl+shift+a"), kOk);
  // Both spellings parse to one hot key, so the setter skips the facility but still saves the new
  // text.
  EXPECT_EQ(facility.register_calls(), registers);
  EXPECT_EQ(facility.unregister_calls(), unregisters);
  EXPECT_EQ(settings::load_settings().capture_shortcut, "ctrl+shift+a");
  EXPECT_EQ(shortcut_status_record(state, settings::load_settings()).capture, "ok");
  // One refresh per good save, including the one that changed only the spelling.
  EXPECT_EQ(tray_refreshes, 2);
}

TEST_F(Registration, KeyHeldElsewhereKeepsTheOldKeyWorking) {
  register_defaults();
  facility.hold_elsewhere(hk("Ctrl+Alt+P"), "X11 BadAccess");
  EXPECT_EQ(set_slot_hotkey(ctx, Slot::paste, "Ctrl+Alt+P"), "注册新快捷键失败（可能被占用）: X11 BadAccess");
  // Releasing F3 before trying the new key would leave the slot without a working key after this
  // refusal.
  EXPECT_TRUE(facility.holds(hk("F3")));
  EXPECT_TRUE(state[Slot::paste].holds(hk("F3")));
  EXPECT_EQ(settings::load_settings().paste_hotkey, "F3");
  EXPECT_EQ(tray_refreshes, 0);
}

TEST_F(Registration, KeyOfAnotherSlotIsRefusedByTheFacility) {
  register_defaults();
  auto err = set_slot_hotkey(ctx, Slot::paste, "F1");  // the capture slot holds F1
  ASSERT_TRUE(err);
  // rfind from position 0 is a starts-with check; what follows is the facility's own reason, which
  // is left open here.
  EXPECT_EQ(err->rfind("注册新快捷键失败（可能被占用）: ", 0), 0u);
  EXPECT_TRUE(state[Slot::capture].holds(hk("F1")));
  EXPECT_TRUE(state[Slot::paste].holds(hk("F3")));
}

TEST_F(Registration, UnparsableTextChangesNothing) {
  register_defaults();
  // Modifiers without a key are no hot key, and the setter quotes the text after trimming it.
  EXPECT_EQ(set_slot_hotkey(ctx, Slot::paste, " Ctrl+Shift "), "无法识别的快捷键: Ctrl+Shift");
  EXPECT_TRUE(state[Slot::paste].holds(hk("F3")));
  EXPECT_EQ(settings::load_settings().paste_hotkey, "F3");
}

TEST_F(Registration, FailedUnregistrationOfTheOldKeyIsOnlyAWarning) {
  register_defaults();
  facility.refuse_unregister(hk("F3"), "gone");
  // Capturing starts after register_defaults, so the counts cover the setter alone.
  LogCapture log;
  ASSERT_EQ(set_slot_hotkey(ctx, Slot::paste, "F4"), kOk);
  EXPECT_EQ(log.count_containing("[设置] 注销旧快捷键失败(忽略): gone"), 1u);
  EXPECT_EQ(log.count_containing("[快捷键] 已注册 F4"), 1u);
  EXPECT_TRUE(state[Slot::paste].holds(hk("F4")));
}

TEST_F(Registration, ClearingEmptiesTheSlotEvenWhenUnregistrationFails) {
  register_defaults();
  facility.refuse_unregister(hk("Shift+F3"), "gone");
  ASSERT_EQ(set_slot_hotkey(ctx, Slot::hide_all, " \t"), kOk);
  // The slot must let go of the key even though the facility refused, or the status could not
  // match the emptied setting.
  EXPECT_FALSE(state[Slot::hide_all].get());
  EXPECT_EQ(settings::load_settings().hide_all_hotkey, "");
  EXPECT_EQ(shortcut_status_record(state, settings::load_settings()).hide_all, "unset");

  // Clearing an empty slot saves "" again and succeeds.
  ASSERT_EQ(set_slot_hotkey(ctx, Slot::passthrough, ""), kOk);
  EXPECT_EQ(tray_refreshes, 2);
}

TEST_F(Registration, FailedSaveAnswersItsErrorAndLeavesTheTrayAlone) {
  register_defaults();
  Status err;
  {
    // Writes fail only inside this block; the error is kept outside it for the checks.
    FailingWrites fail;
    err = set_slot_hotkey(ctx, Slot::paste, "F4");
  }
  ASSERT_TRUE(err);
  EXPECT_EQ(tray_refreshes, 0);
  // The system and the slot hold the new key while the file keeps the old text.
  EXPECT_TRUE(state[Slot::paste].holds(hk("F4")));
  EXPECT_EQ(settings::load_settings().paste_hotkey, "F3");
  // The status compares the file's F3 with the slot's F4, so a half-finished change shows up as a
  // conflict.
  EXPECT_EQ(shortcut_status_record(state, settings::load_settings()).paste, "conflict");
}

TEST_F(Registration, ResetRestoresDefaultsAndReportsConflicts) {
  // Capture and click-through start with keys the reset must release. Demo starts blank, so its
  // default Pause is first tried by the reset and meets the hold set below.
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) {
              s.capture_shortcut = "Ctrl+1";
              s.passthrough_hotkey = "Ctrl+2";
              s.demo_hotkey = "";
              s.language = "de";
            }),
            kOk);
  register_defaults();
  facility.hold_elsewhere(hk("Pause"), "BadAccess");
  LogCapture log;

  auto answer = reset_slot_hotkeys(ctx);
  // A default that cannot be registered does not fail the reset; it appears as "conflict" in the
  // status.
  ASSERT_TRUE(answer.ok()) << answer.error();
  // Comparing the dumped string also fixes the member order, which ordered_json keeps as inserted.
  EXPECT_EQ(answer->dump(),
            R"({"capture_shortcut":"F1","custom_shot_hotkey":"Alt+F1","capture_copy_hotkey":"Alt+C",)"
            R"("paste_hotkey":"F3","hide_all_hotkey":"Shift+F3","passthrough_hotkey":"","demo_hotkey":"Pause",)"
            R"("status":{"capture":"ok","custom_shot":"ok","capture_copy":"ok","paste":"ok","hide_all":"ok",)"
            R"("passthrough":"unset","demo":"conflict"}})");
  EXPECT_FALSE(facility.holds(hk("Ctrl+1")));
  EXPECT_FALSE(facility.holds(hk("Ctrl+2")));
  EXPECT_FALSE(state[Slot::passthrough].get());
  // The reset's own message wraps the complete error of the registration routine.
  EXPECT_EQ(log.count_containing("[设置] 演示模式快捷键恢复默认后注册失败: 注册演示模式快捷键失败: BadAccess"), 1u);
  // The language survives, so the reset may not simply store a default Settings.
  EXPECT_EQ(settings::load_settings().language, "de");
  EXPECT_EQ(tray_refreshes, 1);
}

TEST_F(Registration, ResetGoesOnWhenAnOldKeyCannotBeUnregistered) {
  register_defaults();
  facility.refuse_unregister(hk("Alt+C"), "stuck");
  LogCapture log;
  auto answer = reset_slot_hotkeys(ctx);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(log.count_containing("[设置] 恢复默认时注销截图并复制快捷键失败(继续重置): stuck"), 1u);
  // The stuck registration is still the system's; the new one is refused as a duplicate.
  EXPECT_EQ((*answer)["status"]["capture_copy"], "conflict");
}

TEST_F(Registration, ResetWithAFailedSaveTouchesNoSlot) {
  register_defaults();
  // Needs some starting value, because the real answer is assigned inside the block below.
  Result<nlohmann::ordered_json> answer = Error{""};
  {
    FailingWrites fail;
    answer = reset_slot_hotkeys(ctx);
  }
  ASSERT_FALSE(answer.ok());
  EXPECT_TRUE(state[Slot::capture].holds(hk("F1")));
  // register_defaults releases nothing, so zero shows that the reset stopped before dropping a
  // key.
  EXPECT_EQ(facility.unregister_calls(), 0);
}

}  // namespace
}  // namespace hotkeys
