/*
 * Drives on_global_hotkey with hand-filled slots and checks which application action runs and what
 * is logged. The fixture installs recording actions for the process and builds a context from a
 * facility that accepts everything, so no display is needed. A test stores keys in the slots,
 * presses one, and reads the order of actions from ran. Tests that need threads, missing actions
 * or notifications install their own set over the fixture's, and the fixture's destructor clears
 * whichever set is installed last.
 */
#include "hotkeys/handler.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hotkeys/parse.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace hotkeys {
namespace {

// Dereferences the parse result unchecked, so pass only texts that parse.
platform::HotKey hk(const char* text) { return *parse_shortcut(text); }

// Installs actions that record what ran; tasks run in place.
class Handler : public ::testing::Test {
 protected:
  Handler() {
    actions::AppActions a;
    // Running the task in place means ran and the log are complete when press returns, so the
    // tests need neither waiting nor a lock.
    a.spawn = [this](std::function<void()> task) {
      ++spawned;
      task();
    };
    a.trigger_capture = [this](actions::Instant, const std::string& source) {
      ran.push_back("capture:" + source);
      return Status(kOk);
    };
    a.trigger_capture_copy = [this](actions::Instant, const std::string& source) {
      ran.push_back("capture_copy:" + source);
      // The failures returned here and by hide-all are deliberate: one must appear in the log and
      // the other must not.
      return Status("busy");
    };
    a.open_custom_shot = [this] { ran.push_back("custom_shot"); };
    a.paste = [this] {
      ran.push_back("paste");
      return Status(kOk);
    };
    a.toggle_hide_all_pins = [this] {
      ran.push_back("hide_all");
      return Status("no pins");
    };
    a.toggle_pin_passthrough = [this] {
      ran.push_back("passthrough");
      return Status(kOk);
    };
    a.toggle_demo = [this](bool on) {
      // The new state is saved as well as recorded, because the next press works out its direction
      // from the stored setting.
      ran.push_back(on ? "demo:on" : "demo:off");
      (void)settings::update_settings([on](settings::Settings& s) { s.demo_on = on; });
      return Status(kOk);
    };
    actions::install(std::move(a));
  }
  // The installed lambdas hold this fixture's address, so they are removed before its members are
  // destroyed.
  ~Handler() override { actions::install({}); }

  void press(const char* text) { on_global_hotkey(ctx, hk(text), platform::KeyState::Pressed); }

  TempHome home;
  ShortcutState state;
  struct NoFacility : platform::GlobalHotkeys {
    void set_handler(platform::HotKeyHandler) override {}
    Status register_hotkey(const platform::HotKey&) override { return kOk; }
    Status unregister_hotkey(const platform::HotKey&) override { return kOk; }
  } facility;
  // Built from facility and state, so it must stay declared after both.
  HotkeyContext ctx{facility, state};
  std::vector<std::string> ran;
  int spawned = 0;
};

TEST_F(Handler, EachSlotStartsItsAction) {
  state[Slot::capture].store(hk("F1"));
  state[Slot::custom_shot].store(hk("Alt+F1"));
  state[Slot::capture_copy].store(hk("Alt+C"));
  state[Slot::paste].store(hk("F3"));
  state[Slot::hide_all].store(hk("Shift+F3"));
  state[Slot::passthrough].store(hk("Ctrl+T"));
  state[Slot::demo].store(hk("Pause"));
  LogCapture log;
  // Six of the seven stored keys are pressed; Pause is left to the presentation tests. Capture,
  // custom shot, capture-copy and paste go through spawn, which makes the count of four below.
  for (const char* key : {"F1", "Alt+F1", "Alt+C", "F3", "Shift+F3", "Ctrl+T"}) press(key);
  EXPECT_EQ(ran, (std::vector<std::string>{"capture:hotkey", "custom_shot", "capture_copy:hotkey-copy", "paste",
                                           "hide_all", "passthrough"}));
  // Hide-all and click-through run in the handler; the rest as tasks.
  EXPECT_EQ(spawned, 4);
  EXPECT_EQ(log.count_containing("快捷键截图并复制失败: busy"), 1u);
  EXPECT_EQ(log.count_containing("no pins"), 0u);  // dropped without a log of its own
  EXPECT_EQ(log.count_containing("[HOTKEY-DIAG] shortcut=HotKey { mods: Alt, key: KeyC, id: 65538 } elevated="), 1u);
  // This line comes once per press, hence six, while the dispatch-delay line below comes once in
  // the whole run.
  EXPECT_EQ(log.count_containing("[截图耗时] ①热键handler前置诊断(is_elevated+前台IL检测): "), 6u);
  EXPECT_EQ(log.count_containing("[截图耗时] ②热键分派+async spawn 调度延迟(自T0累计): "), 1u);
}

TEST_F(Handler, ReleaseDoesNothingAndLogsNothing) {
  state[Slot::capture].store(hk("F1"));
  LogCapture log;
  // Calls the handler directly because press sends only Pressed.
  on_global_hotkey(ctx, hk("F1"), platform::KeyState::Released);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Handler, AKeyNoComparedSlotHoldsStartsACapture) {
  // For example an old key whose unregistration failed after its slot took a new one.
  state[Slot::paste].store(hk("F4"));
  // The capture slot is empty too, so the capture comes from the fallback and not from a match.
  press("F3");
  EXPECT_EQ(ran, (std::vector<std::string>{"capture:hotkey"}));
}

TEST_F(Handler, EarlierSlotInTheComparisonOrderWins) {
  state[Slot::capture].store(hk("F9"));
  state[Slot::paste].store(hk("F9"));
  // Stored last and third in Slot, this slot still wins, so neither the order of storing nor the
  // enum order decides. One press also runs one action, not three.
  state[Slot::capture_copy].store(hk("F9"));
  press("F9");
  EXPECT_EQ(ran, (std::vector<std::string>{"capture_copy:hotkey-copy"}));
}

TEST_F(Handler, PresentationKeyFlipsTheStoredStateEachTime) {
  state[Slot::demo].store(hk("Pause"));
  // Nothing is saved beforehand, so the first press finds the state off and asks for on; the
  // second finds the saved on and asks for off.
  press("Pause");
  press("Pause");
  EXPECT_EQ(ran, (std::vector<std::string>{"demo:on", "demo:off"}));
}

// Tasks run on threads of their own here, and the first switch is slow: it lasts until the
// second press's switch has begun too, or a second has passed (the second press must wait for
// the first switch, so it never begins before that).
TEST_F(Handler, APressDuringTheLastSwitchFlipsWhatThatSwitchSaves) {
  state[Slot::demo].store(hk("Pause"));
  std::mutex mu;
  std::condition_variable changed;
  // started counts tasks handed to spawn and switching counts switches begun; both are guarded by
  // mu.
  int started = 0, switching = 0;
  std::vector<std::thread> tasks;
  std::vector<std::string> asked;
  actions::AppActions a;
  a.spawn = [&](std::function<void()> task) {
    tasks.emplace_back(std::move(task));
    std::lock_guard lock(mu);
    ++started;
    changed.notify_all();
  };
  a.toggle_demo = [&](bool on) {
    std::unique_lock lock(mu);
    ++switching;
    changed.notify_all();
    // Waiting releases mu, so the second press can still be counted. With switches run one after
    // the other, switching stays at 1 and the first wait lasts its full second; the second switch
    // finds both counts at 2 and goes straight on.
    changed.wait_for(lock, std::chrono::seconds(1), [&] { return started == 2 && switching == 2; });
    asked.push_back(on ? "demo:on" : "demo:off");
    (void)settings::update_settings([on](settings::Settings& s) { s.demo_on = on; });
    return Status(kOk);
  };
  actions::install(std::move(a));
  press("Pause");
  press("Pause");
  // Joining first makes it sound to read asked without the lock and keeps the locals alive while
  // tasks use them.
  for (auto& t : tasks) t.join();
  // Had the second press read the setting before the first switch saved it, both entries would be
  // "demo:on".
  EXPECT_EQ(asked, (std::vector<std::string>{"demo:on", "demo:off"}));
  EXPECT_FALSE(settings::load_settings().demo_on);
}

TEST_F(Handler, UnbuiltActionsAnswerNotAvailable) {
  // Everything but notify is left unset, spawn included, yet each press must still log its
  // refusal.
  actions::AppActions only_notify;
  only_notify.notify = [](const platform::Notification&) {};
  actions::install(std::move(only_notify));
  state[Slot::demo].store(hk("Pause"));
  LogCapture log;
  press("Pause");
  EXPECT_EQ(log.count_containing("[演示模式] 快捷键切换失败: NOT_AVAILABLE:"), 1u);
  // No slot holds F1, so this takes the fallback to capture.
  press("F1");
  EXPECT_EQ(log.count_containing("快捷键截图失败: NOT_AVAILABLE:"), 1u);
}

// A hot key of a feature this build lacks tells the user which feature that is.
TEST_F(Handler, KeysOfUnbuiltFeaturesShowANotificationNamingThem) {
  std::vector<platform::Notification> shown;
  actions::AppActions a;
  a.spawn = [](std::function<void()> task) { task(); };
  a.notify = [&shown](const platform::Notification& n) { shown.push_back(n); };
  actions::install(std::move(a));
  state[Slot::custom_shot].store(hk("Alt+F1"));
  state[Slot::demo].store(hk("Pause"));
  struct Case {
    const char* key;
    const char* body;
  };
  const Case cases[] = {
      {"Alt+F1", "自定义截图功能尚未提供 (not available yet: custom capture)"},
      {"Pause", "演示模式功能尚未提供 (not available yet: presentation mode)"},
  };
  for (const Case& c : cases) {
    // Cleared for each key, so the size check counts this press alone and shown[0] belongs to it.
    shown.clear();
    press(c.key);
    ASSERT_EQ(shown.size(), 1u) << c.key;
    EXPECT_EQ(shown[0].title, "Vantrix");
    EXPECT_EQ(shown[0].body, c.body);
    EXPECT_FALSE(shown[0].logo_png.empty());
  }
}

}  // namespace
}  // namespace hotkeys
