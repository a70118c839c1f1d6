#include "shell/startup_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "about/build_info.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
constexpr uint64_t kNow = 1'800'000'000;
constexpr uint64_t kDay = 86'400;

settings::Settings upgraded_from(const char* version, uint64_t last_major_reset) {
  settings::Settings s = settings::default_settings();
  s.feedback_prompted_version = version;
  s.feedback_days_used = 12;
  s.feedback_last_active_date = "2026-01-02";
  s.feedback_ignore_streak = 2;
  s.feedback_first_threshold = 7;
  s.feedback_quarter_idx = 3;
  s.feedback_last_major_reset = last_major_reset;
  s.feedback_snooze_until = 99;
  s.feedback_submitted = true;
  s.feedback_first_asked = true;
  return s;
}

TEST(FeedbackVersion, FirstRunWritesOnlyTheVersionAndTheFirstTier) {
  settings::Settings s = settings::default_settings();
  s.feedback_days_used = 4;
  auto out = apply_feedback_version(s, "7.5.0", kNow);
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(out.info_line, "[反馈] 首次安装，首次体验档 7 天");
  EXPECT_EQ(s.feedback_prompted_version, "7.5.0");
  EXPECT_EQ(s.feedback_first_threshold, 7u);
  EXPECT_EQ(s.feedback_days_used, 4u);
}

TEST(FeedbackVersion, SameVersionChangesNothing) {
  auto s = upgraded_from("7.5.0", 0);
  auto before = s;
  EXPECT_FALSE(apply_feedback_version(s, "7.5.0", kNow).changed);
  EXPECT_EQ(s, before);
}

TEST(FeedbackVersion, Upgrades) {
  struct Case {
    const char* from;
    uint64_t last_reset;
    bool full_restart;
    uint32_t threshold;
    std::string line;
  } cases[] = {
      {"7.4.2", 0, false, 30, "[反馈] 版本升级至 7.5.0，保留累积 12 天"},
      {"7", 0, false, 30, "[反馈] 版本升级至 7.5.0，保留累积 12 天"},
      {"6.9.1", 0, true, 7, "[反馈] 主版本升级 6 → 7，重启完整周期（原累积 12 天）"},
      {"6.9.1", kNow - 100 * kDay, false, 30, "[反馈] 主版本升级 6 → 7（冷却期内，按次版本处理），保留累积 12 天"},
      {"6.9.1", kNow - kMajorResetCooldown, true, 7, "[反馈] 主版本升级 6 → 7，重启完整周期（原累积 12 天）"},
      // A reset stamped in the future (clock moved back) counts as within the cool-down.
      {"6.9.1", kNow + kDay, false, 30, "[反馈] 主版本升级 6 → 7（冷却期内，按次版本处理），保留累积 12 天"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " reset=" + std::to_string(c.last_reset));
    auto s = upgraded_from(c.from, c.last_reset);
    auto out = apply_feedback_version(s, "7.5.0", kNow);
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(out.info_line, c.line);
    EXPECT_EQ(s.feedback_prompted_version, "7.5.0");
    EXPECT_EQ(s.feedback_snooze_until, 0u);
    EXPECT_FALSE(s.feedback_submitted);
    EXPECT_FALSE(s.feedback_first_asked);
    EXPECT_EQ(s.feedback_first_threshold, c.threshold);
    if (c.full_restart) {
      EXPECT_EQ(s.feedback_days_used, 0u);
      EXPECT_EQ(s.feedback_last_active_date, "");
      EXPECT_EQ(s.feedback_ignore_streak, 0u);
      EXPECT_EQ(s.feedback_quarter_idx, 0u);
      EXPECT_EQ(s.feedback_last_major_reset, kNow);
    } else {
      EXPECT_EQ(s.feedback_days_used, 12u);
      EXPECT_EQ(s.feedback_last_active_date, "2026-01-02");
      EXPECT_EQ(s.feedback_ignore_streak, 2u);
      EXPECT_EQ(s.feedback_quarter_idx, 3u);
      EXPECT_EQ(s.feedback_last_major_reset, c.last_reset);
    }
  }
}

TEST(ActiveDay, CountsEachLocalDayOnceAndSaturates) {
  auto s = settings::default_settings();
  auto first = count_active_day(s, "2026-05-01");
  EXPECT_TRUE(first.changed);
  EXPECT_EQ(first.debug_line, "[反馈] 活跃天数 +1 → 1 天（2026-05-01）");
  EXPECT_FALSE(count_active_day(s, "2026-05-01").changed);
  EXPECT_EQ(s.feedback_days_used, 1u);
  s.feedback_days_used = std::numeric_limits<uint32_t>::max();
  EXPECT_TRUE(count_active_day(s, "2026-05-02").changed);
  EXPECT_EQ(s.feedback_days_used, std::numeric_limits<uint32_t>::max());
}

TEST(StartupSteps, BookkeepingOnTheFileWritesOnlyWhenSomethingChanged) {
  TempHome home;
  LogCapture log;
  run_feedback_version_step();
  run_active_day_step();
  auto s = settings::load_settings();
  EXPECT_EQ(s.feedback_prompted_version, std::string(about::version()));
  EXPECT_EQ(s.feedback_first_threshold, 7u);
  EXPECT_EQ(s.feedback_days_used, 1u);
  EXPECT_EQ(log.count_containing("[反馈] 首次安装，首次体验档 7 天"), 1u);

  auto path = *settings::settings_path();
  auto stamp = fs::last_write_time(path);
  fs::last_write_time(path, stamp - std::chrono::hours(1));
  run_feedback_version_step();
  run_active_day_step();
  EXPECT_EQ(fs::last_write_time(path), stamp - std::chrono::hours(1));
  EXPECT_EQ(settings::load_settings().feedback_days_used, 1u);
}

class ReinstallMarker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(settings::update_settings([](settings::Settings& s) { s.welcome_shown = true; }));
    dir_ = home_.root() / "bin";
    fs::create_directories(dir_);
  }
  TempHome home_;
  LogCapture log_;
  fs::path dir_;
};

TEST_F(ReinstallMarker, ResetsTheWelcomeCardAndIsDeleted) {
  std::ofstream(dir_ / "welcome.reset") << "";
  consume_reinstall_marker(dir_);
  EXPECT_FALSE(settings::load_settings().welcome_shown);
  EXPECT_FALSE(fs::exists(dir_ / "welcome.reset"));
  EXPECT_EQ(log_.count_containing("[欢迎] 检测到重装标记，已复位欢迎卡（本次启动将重新弹出）"), 1u);
}

TEST_F(ReinstallMarker, AbsentMarkerChangesNothing) {
  consume_reinstall_marker(dir_);
  EXPECT_TRUE(settings::load_settings().welcome_shown);
  EXPECT_EQ(log_.count_containing("[欢迎]"), 0u);
}

TEST_F(ReinstallMarker, AFolderOfThatNameCountsButIsNotDeleted) {
  fs::create_directory(dir_ / "welcome.reset");
  consume_reinstall_marker(dir_);
  EXPECT_FALSE(settings::load_settings().welcome_shown);
  EXPECT_TRUE(fs::is_directory(dir_ / "welcome.reset"));
  EXPECT_EQ(log_.count_containing("[欢迎] 删除重装标记失败(下次启动会再复位一次，无害): "), 1u);
}

TEST_F(ReinstallMarker, AFailedSaveKeepsTheMarkerForTheNextStart) {
  std::ofstream(dir_ / "welcome.reset") << "";
  {
    FailingWrites fail;
    consume_reinstall_marker(dir_);
  }
  EXPECT_TRUE(fs::exists(dir_ / "welcome.reset"));
  EXPECT_TRUE(settings::load_settings().welcome_shown);
  EXPECT_EQ(log_.count_containing("[欢迎] 重装标记复位 welcome_shown 失败: "), 1u);
}

TEST(PostUpdate, WritesReadyIntoTheNamedFileOnlyWhenSet) {
  TempHome home;
  auto target = home.root() / "ready-flag";
  setenv("VANTRIX_POST_UPDATE_READY", "   ", 1);
  signal_post_update_ready();
  EXPECT_FALSE(fs::exists(target));
  std::ofstream(target) << "waiting for the new version";
  setenv("VANTRIX_POST_UPDATE_READY", target.c_str(), 1);
  signal_post_update_ready();
  std::ifstream in(target);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "ready");
  setenv("VANTRIX_POST_UPDATE_READY", (home.root() / "no" / "such" / "dir").c_str(), 1);
  signal_post_update_ready();  // nothing to see: the failure is silent
  unsetenv("VANTRIX_POST_UPDATE_READY");
}

TEST(SessionBucket, Boundaries) {
  struct Case {
    uint64_t s;
    const char* bucket;
  } cases[] = {{0, "<1min"},       {59, "<1min"},     {60, "1-10min"}, {599, "1-10min"},
               {600, "10-60min"}, {3599, "10-60min"}, {3600, ">1h"},   {UINT64_MAX, ">1h"}};
  for (const auto& c : cases) EXPECT_EQ(session_bucket(c.s), c.bucket) << c.s;
}

}  // namespace
}  // namespace shell
