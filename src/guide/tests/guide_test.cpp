/*
 * Runs the tour's functions against fake windows that record each call, with settings kept in a
 * temporary home. A `Status` holds a value only on failure, so `EXPECT_FALSE` on one means the
 * call succeeded.
 */
#include "guide/guide.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "notify/host.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace {

// Stands in for the window host: `open` holds the windows that exist, `calls` the order of what
// was asked. The installed functions keep `this`, so the object must stay in place while they are
// in use.
struct FakeWindows {
  std::set<std::string> open;
  std::vector<std::string> calls;
  Status create_answer = kOk;
  std::map<std::string, std::function<void()>> on_close;  // what the window manager's close does

  void install() {
    notify::Host h;
    h.window_exists = [this](const std::string& l) { return open.count(l) > 0; };
    h.create_window = [this](const std::string& l) {
      calls.push_back("create " + l);
      // A failed creation opens nothing, as `create_answer` then holds an error.
      if (!create_answer) open.insert(l);
      return create_answer;
    };
    h.show_window = [this](const std::string& l) { calls.push_back("show " + l); return Status(kOk); };
    h.focus_window = [this](const std::string& l) { calls.push_back("focus " + l); return Status(kOk); };
    h.close_window = [this](const std::string& l) {
      calls.push_back("close " + l);
      open.erase(l);
      return Status(kOk);
    };
    h.set_close_handler = [this](const std::string& l, std::function<void()> f) {
      on_close[l] = std::move(f);
      return Status(kOk);
    };
    notify::install_host(h);
  }
};

TEST(Guide, OpensOnceReusesItsWindowAndNamesACreationFailure) {
  TempHome home;
  FakeWindows w;
  w.install();
  EXPECT_FALSE(guide::open());
  EXPECT_FALSE(guide::open());
  // The first call creates and focuses; the second finds the window and only shows and focuses it.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"create guide", "focus guide", "show guide", "focus guide"}));

  // With no window left, the next call has to create one and meets the failure.
  w.open.clear();
  w.create_answer = Status("no display");
  auto err = guide::open();
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "创建引导窗口失败: no display");
}

// Alt+F4 or the frame's close: the tour has ended as by its own close button.
TEST(Guide, AWindowManagerCloseEndsTheTourForGood) {
  TempHome home;
  FakeWindows w;
  w.install();
  EXPECT_FALSE(guide::open());
  ASSERT_TRUE(w.on_close.count("guide"));
  // Plays the window manager's part by running the handler `open` registered.
  w.on_close["guide"]();
  EXPECT_TRUE(settings::load_settings().guide_shown);
  EXPECT_FALSE(w.open.count("guide"));
}

TEST(Guide, FinishingStoresTheFlagThenCloses) {
  TempHome home;
  FakeWindows w;
  w.install();
  w.open = {"guide", "disclaimer"};
  EXPECT_TRUE(guide::guide_needed());
  EXPECT_FALSE(guide::finish_guide());
  EXPECT_FALSE(guide::guide_needed());
  EXPECT_TRUE(settings::load_settings().guide_shown);
  // Finishing the tour must leave the notice's window alone.
  EXPECT_EQ(w.open, (std::set<std::string>{"disclaimer"}));
  // Cleared so that any window call made by the next start would show up.
  w.calls.clear();
  guide::open_on_start();  // the next start: no tour
  EXPECT_TRUE(w.calls.empty());

  EXPECT_FALSE(guide::accept_disclaimer());
  EXPECT_TRUE(settings::load_settings().disclaimer_accepted);
  EXPECT_TRUE(w.open.empty());
}

TEST(Guide, AFailedSaveIsAnsweredAndLeavesTheTourOpen) {
  TempHome home;
  FakeWindows w;
  w.install();
  w.open = {"guide"};
  Status err;
  {
    // Writes fail only within this block, so the settings read below come from working storage.
    FailingWrites failing;
    err = guide::finish_guide();
  }
  EXPECT_TRUE(err);
  EXPECT_FALSE(settings::load_settings().guide_shown);
  EXPECT_EQ(w.open, (std::set<std::string>{"guide"}));
}

}  // namespace
