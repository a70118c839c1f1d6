// The update state and its commands, the preferences record, the badge, the end-of-life
// notice and the timer's rule, with the release check replaced where a check runs.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "events/events.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"
#include "updater/auto_check.h"
#include "updater/update_commands.h"
#include "updater/update_config.h"
#include "updater/update_state.h"

using namespace updater;
using nlohmann::json;

namespace {

struct Recorded {
  std::string name;
  json payload;
};

// The state slot, the event sink and the replaced check belong to the whole process, so they are
// set up and put back around each test. The TempHome is a member, which means it exists before
// SetUp and until after TearDown, and settings written by a test stay inside it.
class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_update_state_for_tests();
    // The sink holds this fixture's address, so TearDown has to remove it before the fixture is
    // destroyed.
    events::set_sink([this](const std::string& name, const json& payload, const std::string&) {
      std::lock_guard lock(mu_);
      events_.push_back({name, payload});
    });
  }
  void TearDown() override {
    events::set_sink(nullptr);
    set_update_check_for_tests(nullptr);
    reset_update_state_for_tests();
  }
  // Picks the state changes out of the recorded events, in order. It takes mu_ itself, so a test
  // that already holds mu_ must not call it: the mutex is not recursive.
  std::vector<std::string> phases() {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& e : events_) if (e.name == "update_state_changed") out.push_back(e.payload["phase"]);
    return out;
  }
  // The newest version stays 7.6.0 even when has_update is false, so a test can tell that the flag
  // decides and not a comparison of the two versions.
  static UpdateInfo release(bool has_update) {
    UpdateInfo i;
    i.has_update = has_update;
    i.current_version = "7.5.0";
    i.latest_version = "7.6.0";
    i.asset_name = "Vantrix-7.6.0-linux-x64-portable.tar.gz";
    i.distribution_kind = "portable";
    return i;
  }

  TempHome home;
  // Guards events_, which the sink appends to and the tests read.
  std::mutex mu_;
  std::vector<Recorded> events_;
};

TEST_F(UpdateCommands, BeforeAnythingTheStateIsIdle) {
  // Compared as text, so the order of the keys counts as well as their values.
  EXPECT_EQ(get_update_state().dump(),
            R"({"phase":"idle","info":null,"received":0,"total":0,"local_path":"","error":""})");
}

TEST_F(UpdateCommands, AManualCheckGoesThroughCheckingToItsResult) {
  // Starts as the opposite of the argument, so the check must really have been called with false
  // for the later expectation to hold.
  bool seen_beta = true;
  set_update_check_for_tests([&](bool beta) -> Result<UpdateInfo> {
    seen_beta = beta;
    return release(true);
  });
  auto r = check_update(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["latest_version"], "7.6.0");
  // Pins the number of fields in the record; a new field in write_update_info has to be counted
  // here.
  EXPECT_EQ(r->size(), 17u);
  EXPECT_FALSE(seen_beta);
  EXPECT_EQ(phases(), (std::vector<std::string>{"checking", "checked"}));
  EXPECT_EQ(update_state_snapshot().phase, "checked");

  set_update_check_for_tests([](bool) -> Result<UpdateInfo> { return release(false); });
  ASSERT_TRUE(check_update(std::nullopt));
  EXPECT_EQ(update_state_snapshot().phase, "completed");

  set_update_check_for_tests([](bool) -> Result<UpdateInfo> { return Error{"名称解析失败"}; });
  auto failed = check_update(std::nullopt);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "名称解析失败");
  // The failed state is built afresh, so the release found by the earlier checks is gone from the
  // slot.
  const UpdateState s = update_state_snapshot();
  EXPECT_EQ(s.phase, "failed");
  EXPECT_FALSE(s.info);
  EXPECT_EQ(s.error, "名称解析失败");
}

TEST_F(UpdateCommands, WithoutTheArgumentTheBetaSettingCounts) {
  // A Status carries an error text when something failed and is empty on success, hence
  // ASSERT_FALSE for a write that worked.
  ASSERT_FALSE(settings::update_settings([](settings::Settings& s) { s.update_include_beta = true; }));
  bool seen_beta = false;
  set_update_check_for_tests([&](bool beta) -> Result<UpdateInfo> {
    seen_beta = beta;
    return release(false);
  });
  ASSERT_TRUE(check_update(std::nullopt));
  EXPECT_TRUE(seen_beta);
  // An explicit false wins over the stored true.
  ASSERT_TRUE(check_update(false));
  EXPECT_FALSE(seen_beta);
}

TEST_F(UpdateCommands, ACheckDuringADownloadAnswersTheSlotAndChangesNothing) {
  UpdateState downloading;
  downloading.phase = "downloading";
  downloading.info = release(true);
  // A progress value that a replaced slot would lose; finding 5 afterwards shows the slot was not
  // published again.
  downloading.received = 5;
  publish_update_state(downloading);
  bool ran = false;
  set_update_check_for_tests([&](bool) -> Result<UpdateInfo> {
    ran = true;
    return release(true);
  });
  auto r = check_update(std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["latest_version"], "7.6.0");
  EXPECT_FALSE(ran);
  EXPECT_EQ(update_state_snapshot().received, 5u);

  // Busy but without a release to answer with, so the command has to return the busy error.
  UpdateState bare;
  bare.phase = "applying";
  publish_update_state(bare);
  auto busy = check_update(std::nullopt);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), "更新任务正在进行中");
}

TEST_F(UpdateCommands, RefusalsLeaveTheSlotAlone) {
  struct Case {
    const char* phase;
    bool with_info;
    bool has_update;
    // The commands share one signature, so a plain function pointer lets the table mix them.
    Status (*command)();
    const char* error;
  };
  // Rows are chosen to pass the earlier conditions of their command and stop at the one named:
  // "failed" without a release gets through the phase test of resume and stops at the missing
  // info. The start and apply rows also need a run that is not detected as a Debian package, which
  // is refused first with another text.
  for (const Case& c : {
           Case{"idle", false, false, start_update_download, "请先检查更新"},
           Case{"completed", true, false, start_update_download, "当前已是最新版本"},
           Case{"ready", true, true, start_update_download, "更新已在下载或已完成下载"},
           Case{"downloading", true, true, start_update_download, "更新已在下载或已完成下载"},
           Case{"checked", true, true, resume_update_download, "当前没有可继续的更新下载"},
           Case{"failed", false, false, resume_update_download, "缺少更新信息，请重新检查更新"},
           Case{"paused", true, true, cancel_update_download, "当前没有正在进行的更新下载"},
           Case{"checked", true, true, apply_update, "更新尚未下载并校验完成"},
       }) {
    UpdateState s;
    s.phase = c.phase;
    if (c.with_info) s.info = release(c.has_update);
    publish_update_state(s);
    const auto before = get_update_state().dump();
    auto err = c.command();
    ASSERT_TRUE(err) << c.error;
    EXPECT_EQ(*err, c.error);
    EXPECT_EQ(get_update_state().dump(), before) << c.error;
  }
}

TEST_F(UpdateCommands, TheUsageEventClassifiesAndShortensErrors) {
  using std::chrono::milliseconds;
  auto p = update_check_props("manual", milliseconds(42), release(true));
  EXPECT_EQ(p["result"], "success");
  EXPECT_EQ(p["to_version"], "7.6.0");
  EXPECT_EQ(p["latency_ms"], 42);
  EXPECT_EQ(p["from_version"], "7.5.0");
  EXPECT_TRUE(p["error_detail"].is_null());
  // No newer version means a null to_version, even though the result still carries 7.6.0 as the
  // latest.
  EXPECT_EQ(update_check_props("auto", milliseconds(0), release(false))["to_version"], nullptr);
  EXPECT_EQ(update_check_props("auto", milliseconds(0), release(false))["result"], "no_update");
  // The English word is found in any letter case, the Chinese one as it stands, and an error with
  // neither counts as a network failure.
  for (auto [text, kind] : std::vector<std::pair<std::string, std::string>>{
           {"Operation TIMEOUT after 30000 ms", "timeout"},
           {"连接超时", "timeout"},
           {"Could not resolve host", "network_fail"}}) {
    EXPECT_EQ(update_check_props("auto", milliseconds(0), Error{text})["result"], kind) << text;
  }
  std::string long_text;
  for (int i = 0; i < 150; ++i) long_text += "错x";  // 300 characters, 600 bytes
  // Each pair is one three-byte and one single-byte character, so 200 characters are 100 pairs, or
  // 400 bytes. A cut at 200 bytes would keep half of that.
  const std::string detail = update_check_props("auto", milliseconds(0), Error{long_text})["error_detail"];
  EXPECT_EQ(detail, long_text.substr(0, 400));  // 200 characters
}

TEST_F(UpdateCommands, ThePreferencesNeverShowThePassword) {
  UpdateConfigChange c;
  c.proxy_pass = "s3cret-pass";
  // The accepted values are lower case, so the capital letter makes this an unknown type, which is
  // stored as "system".
  c.proxy_type = "Manual";
  c.interval_hours = 0;
  ASSERT_FALSE(save_update_config(c));
  auto cfg = get_update_config();
  // Searches the whole record, so the password may not turn up under any key.
  EXPECT_EQ(cfg.dump().find("s3cret"), std::string::npos);
  EXPECT_EQ(cfg["proxy_has_pass"], true);
  EXPECT_EQ(cfg["proxy_type"], "system");
  EXPECT_EQ(cfg["interval_hours"], 1);
  EXPECT_EQ(cfg.size(), 13u);

  // Fields left unset mean "keep what is stored", which is why the password survives this save.
  UpdateConfigChange only_hours;
  only_hours.interval_hours = 100000;
  ASSERT_FALSE(save_update_config(only_hours));
  cfg = get_update_config();
  EXPECT_EQ(cfg["interval_hours"], 720);
  EXPECT_EQ(cfg["proxy_has_pass"], true);  // untouched

  UpdateConfigChange clear;
  // An empty string is a set value, unlike an absent one, and so erases the stored password.
  clear.proxy_pass = "";
  ASSERT_FALSE(save_update_config(clear));
  EXPECT_EQ(get_update_config()["proxy_has_pass"], false);
}

TEST_F(UpdateCommands, TheBadgeShowsAFoundVersionUntilSeen) {
  EXPECT_EQ(get_update_badge(), "");
  // Nothing has been found yet, and that counts as success and not as an error.
  EXPECT_FALSE(mark_update_seen());
  ASSERT_FALSE(settings::update_settings([](settings::Settings& s) { s.update_found_version = "7.6.0"; }));
  EXPECT_EQ(get_update_badge(), "7.6.0");
  EXPECT_FALSE(mark_update_seen());
  EXPECT_EQ(get_update_badge(), "");
}

TEST_F(UpdateCommands, TheEndOfLifeNoticeComparesStrictlyAndStaysDismissed) {
  // The threshold must be a valid version strictly above the running 7.5.0. Outer blanks and a
  // leading v are dropped first, "7.6" has too few parts, and 7.5.0-rc1 ranks below 7.5.0.
  for (auto [threshold, show] : std::vector<std::pair<std::string, bool>>{
           {"", false}, {"7.5.0", false}, {"v7.6.0", true}, {" 7.5.1 ", true}, {"7.6", false}, {"7.5.0-rc1", false}}) {
    ASSERT_FALSE(settings::update_settings([&](settings::Settings& s) { s.update_eol_below_version = threshold; }));
    auto n = get_eol_notice();
    EXPECT_EQ(n["show"], show) << threshold;
    // The text comes back as stored, blanks and prefix included, although the comparison strips
    // them.
    EXPECT_EQ(n["eol_below_version"], threshold);
    EXPECT_EQ(n["current_version"], "7.5.0");
  }
  ASSERT_FALSE(settings::update_settings([](settings::Settings& s) { s.update_eol_below_version = "8.0.0"; }));
  EXPECT_EQ(get_eol_notice()["show"], true);
  EXPECT_FALSE(dismiss_eol_notice());
  // A dismissal is tied to the running version and not to the threshold, so raising the threshold
  // does not bring the notice back.
  ASSERT_FALSE(settings::update_settings([](settings::Settings& s) { s.update_eol_below_version = "9.0.0"; }));
  EXPECT_EQ(get_eol_notice()["show"], false);
}

TEST_F(UpdateCommands, AnAutomaticCheckTellsThroughEventsAndLeavesTheSlot) {
  ASSERT_FALSE(settings::update_settings([](settings::Settings& s) { s.update_auto_download = false; }));
  set_update_check_for_tests([](bool) -> Result<UpdateInfo> { return release(true); });
  auto_check("定时");
  EXPECT_EQ(settings::load_settings().update_found_version, "7.6.0");
  EXPECT_EQ(get_update_badge(), "7.6.0");
  {
    std::lock_guard lock(mu_);
    // Exactly two events: unlike a manual check, this one sends no "checking" state.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].name, "update_available");
    EXPECT_EQ(events_[0].payload, "7.6.0");
    EXPECT_EQ(events_[1].payload["phase"], "checked");
    EXPECT_EQ(events_[1].payload["info"]["latest_version"], "7.6.0");
  }
  EXPECT_EQ(update_state_snapshot().phase, "idle");
  // run_update_check returns before its own stamp when the check is replaced, so this time was
  // written elsewhere on the automatic path.
  EXPECT_NE(settings::load_settings().update_last_check, 0u);

  // A failure without a release in the slot is "offline"; with one, the slot's record and the error.
  set_update_check_for_tests([](bool) -> Result<UpdateInfo> { return Error{"timeout"}; });
  auto_check("定时");
  EXPECT_EQ(phases().back(), "offline");
  UpdateState paused;
  paused.phase = "paused";
  paused.info = release(true);
  publish_update_state(paused);
  auto_check("定时");
  {
    std::lock_guard lock(mu_);
    EXPECT_EQ(events_.back().payload["phase"], "paused");
    EXPECT_EQ(events_.back().payload["error"], "timeout");
  }
  // The error went out with the event alone; the stored paused record keeps its empty error.
  EXPECT_EQ(update_state_snapshot().error, "");

  // While a manual check runs, an automatic one does nothing at all.
  UpdateState checking;
  checking.phase = "checking";
  publish_update_state(checking);
  const size_t before = phases().size();
  auto_check("启动");
  EXPECT_EQ(phases().size(), before);
}

TEST(UpdateTimer, AWakeChecksOnlyWhenTheIntervalHasPassed) {
  struct Case {
    bool enabled;
    uint32_t hours;
    uint64_t last;
    int64_t now;
    bool due;
  };
  // The boundaries are exact to the second: 0 hours reads as 3600 s, and 1000 hours as 720 * 3600
  // = 2592000 s. A last check of 0 is due whatever the clock says. In the final row now minus last
  // is -1000, which an unsigned subtraction would turn into a huge interval and a false "due".
  for (const Case& c : {
           Case{true, 24, 0, 1000, true},                   // never checked
           Case{false, 24, 0, 1000, false},                 // the timer is off
           Case{true, 0, 1000, 1000 + 3599, false},         // 0 reads as one hour
           Case{true, 0, 1000, 1000 + 3600, true},
           Case{true, 1000, 1000, 1000 + 720 * 3600 - 1, false},  // at most 720 hours
           Case{true, 1000, 1000, 1000 + 720 * 3600, true},
           Case{true, 1, 5000, 4000, false},                // the clock went back
       }) {
    settings::Settings s;
    s.update_interval_enabled = c.enabled;
    s.update_interval_hours = c.hours;
    s.update_last_check = c.last;
    EXPECT_EQ(timer_check_due(s, c.now), c.due) << c.hours << " " << c.last << " " << c.now;
  }
}

TEST(UpdateProbe, AHostThatDoesNotAnswerIsUnreachable) {
  // Covers an empty host and a name under .invalid, a top-level domain reserved so that it does
  // not resolve.
  EXPECT_FALSE(release_host_reachable("", std::chrono::milliseconds(500)));
  EXPECT_FALSE(release_host_reachable("name.invalid", std::chrono::milliseconds(500)));
  // Port 1 on this machine: refused at once.
  EXPECT_FALSE(release_host_reachable("127.0.0.1:1", std::chrono::milliseconds(500)));
}

}  // namespace
