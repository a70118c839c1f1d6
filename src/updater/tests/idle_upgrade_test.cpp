// The idle upgrade's decision per cycle and its notification count.
#include <gtest/gtest.h>

#include "updater/idle_upgrade.h"

using namespace updater;

namespace {

// A state that can lead to an install or a prompt needs both the phase "ready" and a release in
// info. The tests remove one of the two to check that each is required.
UpdateState ready(const std::string& version) {
  UpdateState s;
  s.phase = "ready";
  UpdateInfo i;
  i.latest_version = version;
  s.info = i;
  return s;
}

TEST(IdleUpgrade, NothingHappensWhileBusyOrBeforeThreeIdleMinutes) {
  settings::Settings silent;
  silent.update_silent_install = true;
  struct Case {
    const char* what;
    UpdateState state;
    IdleMoment moment;
    IdleAction action;
  };
  UpdateState checked = ready("7.6.0");
  checked.phase = "checked";
  UpdateState no_info = ready("7.6.0");
  // The phase stays "ready" here, so only the absent release can stop the install.
  no_info.info.reset();
  // The moment lists busy, idle seconds and the current time. 180 idle seconds are enough and 179
  // are not, so the limit is inclusive, and being busy wins over any idle time.
  for (const Case& c : {
           Case{"idle long enough", ready("7.6.0"), {false, 180, 1000}, IdleAction::Install},
           Case{"179 s", ready("7.6.0"), {false, 179, 1000}, IdleAction::None},
           Case{"busy", ready("7.6.0"), {true, 100000, 1000}, IdleAction::None},
           Case{"not ready", checked, {false, 1000, 1000}, IdleAction::None},
           Case{"no release", no_info, {false, 1000, 1000}, IdleAction::None},
       }) {
    EXPECT_EQ(idle_decision(c.state, silent, c.moment), c.action) << c.what;
  }
}

TEST(IdleUpgrade, TheVisibleTierPromptsThreeTimesADayApart) {
  settings::Settings s;
  s.update_silent_install = false;
  const UpdateState state = ready("7.6.0");
  uint64_t now = 1'000'000;
  int shown = 0;
  // Every 30 s for five days.
  for (uint64_t t = now; t < now + 5 * 86400; t += 30) {
    // The first prompt comes at 1,000,000 and sets the snooze to 1,086,400. The 2,879 cycles in
    // between must stay quiet. After the third prompt the remaining days bring no more, although
    // the snooze has run out.
    if (idle_decision(state, s, {false, 600, t}) == IdleAction::Prompt) {
      record_prompt(s, "7.6.0", t);
      ++shown;
      EXPECT_EQ(s.update_snooze_count, uint32_t(shown));
      EXPECT_EQ(s.update_snooze_until, t + 86400);
    }
  }
  EXPECT_EQ(shown, 3);
  // A newer version starts again at one.
  EXPECT_EQ(idle_decision(ready("7.7.0"), s, {false, 600, now + 6 * 86400}), IdleAction::Prompt);
  // The count belongs to one version: with 7.7.0 it becomes 1 and not 4.
  record_prompt(s, "7.7.0", now + 6 * 86400);
  EXPECT_EQ(s.update_snooze_count, 1u);
}

// The first argument selects the language: 1 gives the Chinese text, 0 and 2 the English one. The
// last argument switches the body to the security wording.
TEST(IdleUpgrade, SecurityReleasesSayItAndOnlySimplifiedChineseIsTranslated) {
  EXPECT_EQ(ready_toast_texts(0, "7.6.0", true).body,
            "This update includes security fixes and has finished downloading. Restarting now is recommended.");
  EXPECT_EQ(ready_toast_texts(1, "7.6.0", false).title, "Vantrix 7.6.0 已准备就绪");
  EXPECT_EQ(ready_toast_texts(2, "7.6.0", false).title, "Vantrix 7.6.0 is ready to install");
  EXPECT_EQ(ready_toast_texts(0, "7.6.0", false).later, "Later");
}

}  // namespace
