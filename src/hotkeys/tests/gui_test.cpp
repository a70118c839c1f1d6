// The hot keys of a started program on a private X server and session bus: the stored keys
// are grabbed, a key another client holds is reported in the notification, and a press of
// the capture key starts a capture.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "hotkeys/app_actions.h"
#include "hotkeys/commands.h"
#include "hotkeys/service.h"
#include "hotkeys/startup.h"
#include "platform/global_hotkeys.h"
#include "platform/tests/fake_desktop.h"
#include "platform/tests/typist.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"

namespace hotkeys {
namespace {

using namespace std::chrono_literals;
using testing_desktop::FakeDesktop;

// The main thread's queue as the shell would run it.
class MainQueue {
 public:
  PostToMain poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mu_);
      tasks_.push_back(std::move(task));
      cv_.notify_all();
    };
  }
  // Runs queued tasks until `done` holds or 5 s pass.
  bool run_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mu_);
        if (!cv_.wait_until(lock, end, [&] { return !tasks_.empty(); })) return done();
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

TEST(HotkeysOnTheDisplay, HeldKeyIsNotifiedAndCaptureKeyCaptures) {
  TempHome home;
  FakeDesktop::Options o;
  o.watcher = false;
  FakeDesktop desktop(o);
  ASSERT_TRUE(desktop.start());

  // Another program holds the paste key.
  auto other = platform::open_global_hotkeys();
  ASSERT_TRUE(other.ok());
  ASSERT_EQ((*other)->register_hotkey(platform::make_hotkey(0, platform::Key::F3)), kOk);

  std::mutex mu;
  std::vector<std::string> sources;
  actions::AppActions a;
  a.trigger_capture = [&](actions::Instant, const std::string& source) {
    std::lock_guard lock(mu);
    sources.push_back(source);
    return Status(kOk);
  };
  actions::install(std::move(a));

  MainQueue main;
  ASSERT_EQ(start_global_hotkeys(main.poster()), kOk);
  std::thread notice;
  const StartupHotkeys started = startup_hotkeys_step(settings::load_settings(), [&](std::function<void()> show) {
    notice = std::thread(std::move(show));  // the program waits 2 s first; a test need not
  });
  notice.join();
  EXPECT_EQ(started.capture_registered, "F1");
  ASSERT_EQ(started.failures.size(), 1u);

  auto notes = desktop.notifications();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].summary, "Failed to register shortcut");
  EXPECT_EQ(notes[0].body, "Paste: F3\nMay be in use by another app");
  EXPECT_TRUE(notes[0].has_image);

  auto status = get_shortcut_status();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->dump(),
            R"({"capture":"ok","custom_shot":"ok","capture_copy":"ok","paste":"conflict","hide_all":"ok",)"
            R"("passthrough":"unset","demo":"ok"})");

  testing_desktop::Typist typist;
  typist.tap({XK_F1});
  EXPECT_TRUE(main.run_until([&] {
    std::lock_guard lock(mu);
    return !sources.empty();
  }));
  EXPECT_EQ(sources, (std::vector<std::string>{"hotkey"}));

  // Once the other program lets go, recording the key again takes it.
  ASSERT_EQ((*other)->unregister_hotkey(platform::make_hotkey(0, platform::Key::F3)), kOk);
  EXPECT_EQ(set_paste_hotkey("F3"), kOk);
  EXPECT_EQ((*get_shortcut_status())["paste"], "ok");
  actions::install({});
}

}  // namespace
}  // namespace hotkeys
