/*
 * Exercises the way from single reports to queued events. Feature calls, capture counts and
 * setting changes gather in the shared IngestState until build_summaries turns them into events,
 * while error and page reports are queued at once. That state belongs to the whole process, so the
 * fixture gives consent and resets it before each of its tests. The tests without the fixture only
 * compare returned values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/ingest_state.h"
#include "telemetry_vps/reports.h"

using namespace telemetry_vps;
using nlohmann::json;

namespace {

class Reports : public ::testing::Test {
 protected:
  // The state is replaced last, so whatever set_consent leaves in it is gone too when the test
  // begins.
  void SetUp() override {
    // An endpoint nobody answers: summaries are queued, their send fails and they stay.
    setenv("VANTRIX_TEST_INGEST_URL", "https://127.0.0.1:9", 1);
    set_consent(true);
    *lock_state() = IngestState{};
  }
  // Returns a copy and gives up the lock with it, so a test can look at the events and still call
  // functions that lock the state.
  std::vector<IngestEvent> queued() {
    auto st = lock_state();
    return {st->events.begin(), st->events.end()};
  }
};

// Letter case does not matter, as "Connect TIMEOUT" and "LIMIT reached" show, and a text that fits
// no rule, the empty one included, gives "other".
TEST(FailReason, FirstMatchingRuleWins) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {{"Connect TIMEOUT", "timeout"},  {"模型未找到", "model_load"}, {"need_download", "model_load"},
               {"LIMIT reached", "quota"},      {"额度不足", "quota"},         {"网络错误", "network"},
               {"请求超时", "timeout"},          {"", "other"},                {"boom", "other"}};
  for (const auto& c : cases) EXPECT_EQ(classify_fail_reason(c.text), c.reason) << c.text;
}

TEST_F(Reports, FeatureSummaryAveragesAndKeepsOnlyItsOwnKeys) {
  for (int latency : {100, 200, 301}) {
    track_feature_call(json{{"feature", "ocr"}, {"result", "success"}, {"latency_ms", latency}, {"input_px", 50},
                            {"ocr_line_count", 4}, {"qr_code_count", 9}});
  }
  // The failed call counts in the average with a latency of 0 in place of -5: (100 + 200 + 301 +
  // 0) / 4 = 150.25, sent as 150. With -5 added it would be 596 / 4 = 149.
  track_feature_call(json{{"feature", "ocr"}, {"result", "fail"}, {"latency_ms", -5}, {"fail_reason", "timeout"}});
  track_feature_call(json{{"result", "success"}});  // no feature: ignored
  // The true forces the summaries, past the two-hour clock.
  build_summaries("https://127.0.0.1:9", true);
  auto events = queued();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "feature_call");
  // Each success also brought qr_code_count, which is missing here because it is not a key of
  // "ocr"; ocr_line_count comes out as max_lines.
  EXPECT_EQ(events[0].props, (json{{"feature", "ocr"}, {"kind", "feature_call_summary"}, {"calls", 4}, {"successes", 3},
                                   {"avg_latency_ms", 150}, {"max_input_px", 50}, {"max_lines", 4},
                                   {"fail_reasons", {"timeout"}}}));
}

TEST_F(Reports, SummariesComeEveryTwoHoursUnlessForced) {
  track_feature_call(json{{"feature", "cutout"}, {"result", "success"}, {"cutout_model", "u2netp"}});
  build_summaries("https://127.0.0.1:9", false);
  EXPECT_TRUE(queued().empty()) << "the first call only starts the clock";
  // The clock is set back by hand instead of waiting. 7199 s is one second short of two hours and
  // gives nothing; at exactly 7200 s the summary is due.
  lock_state()->last_summary_time = std::chrono::steady_clock::now() - std::chrono::seconds(7199);
  build_summaries("https://127.0.0.1:9", false);
  EXPECT_TRUE(queued().empty());
  lock_state()->last_summary_time = std::chrono::steady_clock::now() - std::chrono::seconds(7200);
  build_summaries("https://127.0.0.1:9", false);
  ASSERT_EQ(queued().size(), 1u);
  // The only call was tracked before the first attempt, so a build that is not yet due must leave
  // the statistics in place.
  EXPECT_EQ(queued()[0].props["cutout_model"], "u2netp");
}

TEST_F(Reports, CaptureSummaryOnlyAfterNewCaptures) {
  lock_state()->saved_count = 2;
  build_summaries("https://127.0.0.1:9", true);
  EXPECT_TRUE(queued().empty()) << "saves without captures give no capture summary";
  // The count of 1 comes from this call alone. The two record_capture calls below add the sizes,
  // regions, sources and the one failure, but do not raise it.
  count_capture_success();
  record_capture("fullscreen", "hotkey", "success", 1920, 1080);
  record_capture("unknown", "tray-click", "fail", 0, 0);
  lock_state()->pending_setting_changes["language"] = SettingChange{"language", "system", "de", false};
  build_summaries("https://127.0.0.1:9", true);
  auto events = queued();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "media_capture");
  // saved_count is still 2 from before the first build, so a build without a capture summary does
  // not clear it.
  EXPECT_EQ(events[0].props, (json{{"kind", "screenshot_summary"}, {"count", 1}, {"max_w", 1920}, {"max_h", 1080},
                                   {"regions", {"fullscreen", "unknown"}}, {"sources", {"hotkey", "tray-click"}},
                                   {"save_dir_kinds", json::array()}, {"failures", 1}, {"saved_count", 2}}));
  EXPECT_EQ(events[1].name, "setting_changed");
  EXPECT_EQ(events[1].props["setting_key"], "language");
}

TEST_F(Reports, ErrorReportIsScrubbedAndCut) {
  std::string message = "打开 /home/alice/Pictures/a.png 失败 ";
  // Each of these characters takes three bytes in UTF-8, so a cut at 300 bytes would leave far
  // fewer than 300 characters and fail the count below.
  for (int i = 0; i < 400; ++i) message += "错";
  report_app_error(true, "capture_fail", "capture", "capture", message);
  auto events = queued();
  ASSERT_EQ(events.size(), 1u);
  const std::string sent = events[0].props["message"];
  EXPECT_EQ(sent.find("alice"), std::string::npos);
  EXPECT_NE(sent.find("/home/<user>/Pictures"), std::string::npos);
  EXPECT_EQ(events[0].props["kind"], "capture_fail");
  // 300 characters, not bytes.
  std::size_t chars = 0;
  // Bytes of the form 10xxxxxx continue a character; counting only the others counts characters.
  for (unsigned char c : sent) chars += (c & 0xC0) != 0x80;
  EXPECT_EQ(chars, 300u);
}

TEST_F(Reports, PageReportsAcceptOnlyTheirTwoNames) {
  // Refused for its name; the next one has an accepted name but props that are not an object.
  vps_track("app_error", json{{"kind", "x"}});
  vps_track("perf_sample", json::array());
  EXPECT_TRUE(queued().empty());
  vps_track("perf_sample", json{{"fps", 60}});
  ASSERT_EQ(queued().size(), 1u);
  EXPECT_EQ(queued()[0].name, "perf_sample");
}

}  // namespace

namespace {

TEST(FeatureRunReport, CarriesTheOutcomeTimingAndTheFeaturesOwnKeys) {
  const auto t0 = std::chrono::steady_clock::now();
  // 1,234,900 microseconds are 1234.9 ms. The expected 1234 shows that time from the clock is cut
  // to whole milliseconds, not rounded.
  const auto later = t0 + std::chrono::microseconds(1'234'900);
  FeatureRun no_text{"translate", t0, 0, {{"tr_provider", "youdao"}}};
  // A cause set on the run is reported as it stands, ahead of any reason classified from the error
  // text.
  no_text.fail_reason = "no_text";
  // A success still carries fail_reason, as null. A clock that reads earlier than the start gives
  // a latency of 0 and not a huge wrapped number.
  struct Case {
    const char* what;
    FeatureRun run;
    Status error;
    std::chrono::steady_clock::time_point now;
    json expected;
  } cases[] = {
      {"success", {"cutout", t0, 640 * 480, {{"cutout_model", "u2netp"}}}, kOk, later,
       {{"feature", "cutout"}, {"result", "success"}, {"latency_ms", 1234}, {"input_px", 307200},
        {"cutout_model", "u2netp"}, {"fail_reason", nullptr}}},
      {"classified failure", {"ai_erase", t0, 4}, Status("推理超时"), later,
       {{"feature", "ai_erase"}, {"result", "fail"}, {"latency_ms", 1234}, {"input_px", 4}, {"fail_reason", "timeout"}}},
      {"known cause", no_text, Status("OCR_NO_TEXT:x"), later,
       {{"feature", "translate"}, {"result", "fail"}, {"latency_ms", 1234}, {"input_px", 0}, {"tr_provider", "youdao"},
        {"fail_reason", "no_text"}}},
      {"clock before the start", {"ocr", later, 1}, kOk, t0,
       {{"feature", "ocr"}, {"result", "success"}, {"latency_ms", 0}, {"input_px", 1}, {"fail_reason", nullptr}}},
      {"own keys never override the outcome", {"ocr", t0, 9, {{"result", "success"}, {"feature", "qr"}}},
       Status("boom"), t0,
       {{"feature", "ocr"}, {"result", "fail"}, {"latency_ms", 0}, {"input_px", 9}, {"fail_reason", "other"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(feature_run_report(c.run, c.error, c.now), c.expected) << c.what;
}

TEST(FeatureRunReport, AMeasuredSpanIsSentRoundedToTheNearestMillisecond) {
  const auto t0 = std::chrono::steady_clock::now();
  // Unlike clock time, a measured span is rounded: 1234.5 gives 1235 and 0.4 gives 0. Negative and
  // NaN spans give 0 and 1e30 gives UINT64_MAX, because C++ leaves the conversion of a double that
  // does not fit the integer type undefined.
  struct Case {
    double measured;
    uint64_t latency;
  } cases[] = {{1234.5, 1235}, {1234.49, 1234}, {0.6, 1}, {0.4, 0}, {-3.0, 0}, {std::nan(""), 0}, {1e30, UINT64_MAX}};
  for (const auto& c : cases) {
    FeatureRun run{"ocr", t0, 1};
    run.measured_ms = c.measured;
    // The clock says 9 ms; the run's own measure wins.
    EXPECT_EQ(feature_run_report(run, kOk, t0 + std::chrono::milliseconds(9))["latency_ms"], c.latency) << c.measured;
  }
}

TEST_F(Reports, FeatureRunsReachTheStatisticsOnlyWithConsent) {
  const auto t0 = std::chrono::steady_clock::now();
  // The outcome may come as a Result of some type, as here, or as a plain Status, as in the last
  // call; only the error decides between success and failure.
  report_feature_run(FeatureRun{"ocr", t0, 100, {{"ocr_line_count", 3}}}, Result<int>(7));
  report_feature_run(FeatureRun{"ocr", t0, 50}, Result<int>(Error{"OCR_SDK_UNAVAILABLE:未找到 OCR 引擎"}));
  {
    // The inner scope ends the lock before the calls below, which work on the same state, and the
    // reference f must not outlive it.
    auto st = lock_state();
    // Checked before the [] below, which would add an empty entry for a missing key.
    ASSERT_EQ(st->features.count("ocr"), 1u);
    const FeatureStats& f = st->features["ocr"];
    EXPECT_EQ(f.calls, 2u);
    EXPECT_EQ(f.successes, 1u);
    EXPECT_EQ(f.max_input_px, 100u);
    EXPECT_EQ(f.max_lines, 3u);
    EXPECT_EQ(f.fail_reasons, std::vector<std::string>{"model_load"});
  }
  set_consent(false);
  report_feature_run(FeatureRun{"cutout", t0, 1}, kOk);
  EXPECT_EQ(lock_state()->features.count("cutout"), 0u);
}

TEST_F(Reports, NothingGatheredWhileTheSwitchWasOffIsReportedOnceItIsOn) {
  const auto gather = [] {
    count_capture_success();
    count_record_stopped();
    // These values go straight into the state, past any consent check, so switching consent back
    // on has to clear what was put there while it was off.
    auto st = lock_state();
    st->pending_setting_changes["language"] = SettingChange{"language", "system", "fr-FR", false};
    st->saved_count = 3;
    st->save_dir_kinds = {"desktop"};
  };
  gather();
  set_consent(false);  // what was gathered with consent goes too
  EXPECT_EQ(lock_state()->capture_count, 0u);
  gather();
  set_consent(true);
  // The only capture that may be reported: the summary says count 1 and saved_count 0, and no
  // setting_changed event stands beside it.
  count_capture_success();
  build_summaries("https://127.0.0.1:9", true);
  const auto events = queued();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "media_capture");
  EXPECT_EQ(events[0].props["count"], 1);
  EXPECT_EQ(events[0].props["saved_count"], 0);
  EXPECT_EQ(events[0].props["save_dir_kinds"], json::array());
  EXPECT_EQ(lock_state()->record_count, 0u);
}

}  // namespace
