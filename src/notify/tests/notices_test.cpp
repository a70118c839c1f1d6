/*
 * Runs the notices against a recorder instead of a real notification service. The fixture hooks in
 * a function that stores each notification and returns a chosen status, so a test can make showing
 * fail and then count what was tried. The welcome actions are checked through a host whose
 * callbacks note the calls they get.
 */
#include "notify/notices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "notify/host.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"

namespace {

struct Recorder {
  std::mutex mu;
  std::vector<platform::Notification> shown;
  Status answer = kOk;
};

class Notices : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VANTRIX_LANGUAGE_TEST", "", 1);
    (void)settings::update_settings([](settings::Settings& s) { s.language = "en"; });
    // The hook captures the fixture, so TearDown swaps in an empty one before `rec` is destroyed.
    notify::set_shower([this](const platform::Notification& n) {
      std::lock_guard lock(rec.mu);
      rec.shown.push_back(n);
      return rec.answer;
    });
  }
  void TearDown() override { notify::set_shower({}); }
  TempHome home;
  Recorder rec;
};

TEST_F(Notices, TheTrayHintShowsOnceAndItsFlagIsStoredEvenWhenShowingFails) {
  rec.answer = Status("no service");
  notify::tray_hint("Vantrix is running", "body");
  EXPECT_TRUE(settings::load_settings().tray_tip_shown);
  ASSERT_EQ(rec.shown.size(), 2u);  // the rich one, then the plain fallback
  EXPECT_TRUE(rec.shown[1].buttons.empty());
  rec.answer = kOk;
  notify::tray_hint("Vantrix is running", "body");
  // The failed first call made two attempts, so a count still at 2 shows that the second call
  // tried nothing, although showing would now succeed.
  EXPECT_EQ(rec.shown.size(), 2u);
}

TEST_F(Notices, TheWelcomeCardCarriesItsPictureAndTwoButtonsOnce) {
  notify::welcome_card();
  notify::welcome_card();
  ASSERT_EQ(rec.shown.size(), 1u);
  const auto& n = rec.shown[0];
  EXPECT_EQ(n.title, "Welcome to Vantrix");
  EXPECT_FALSE(n.logo_png.empty());
  ASSERT_EQ(n.buttons.size(), 2u);
  EXPECT_EQ(n.buttons[0].label, "Learn more");
  EXPECT_EQ(n.buttons[0].action_id, "welcome-more");
  EXPECT_EQ(n.buttons[1].label, "Later");
  EXPECT_EQ(n.buttons[1].action_id, "welcome-later");
  EXPECT_TRUE(static_cast<bool>(n.on_action));
}

TEST_F(Notices, TheWelcomeActionsOpenTheAboutPaneExceptLater) {
  std::mutex mu;
  int shown = 0;
  std::vector<std::pair<std::string, nlohmann::json>> emitted;
  notify::Host h;
  h.show_settings_window = [&] {
    std::lock_guard lock(mu);
    ++shown;
    return Status(kOk);
  };
  h.emit_all = [&](const std::string& e, const nlohmann::json& p) {
    std::lock_guard lock(mu);
    emitted.emplace_back(e, p);
  };
  notify::install_host(h);
  notify::on_welcome_action("welcome-later");
  notify::on_welcome_action("welcome-more");
  notify::on_welcome_action("");  // a click on the card itself
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls because the events may arrive from another thread. At the deadline it breaks and lets
  // the assertions fail instead of hanging. The inner block gives the lock back before the sleep
  // and before it is taken again below, since one thread cannot lock a std::mutex twice.
  for (;;) {
    {
      std::lock_guard lock(mu);
      if (emitted.size() == 2 || std::chrono::steady_clock::now() > deadline) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::lock_guard lock(mu);
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].first, "settings-goto-nav");
  EXPECT_EQ(emitted[0].second, "about");
}

}  // namespace
