/*
 * Checks what a recording reports from its start to its end. A StartRequest becomes a Plan, the
 * plan becomes the start properties, and those properties are the base of the record sent when the
 * recording ends. Two channels are watched: the count of held analytics events, and the queue read
 * through TelemetryProbe. The probe's constructor argument sets the user's consent, and without it
 * both channels have to stay unchanged.
 */
#include "recording/reports.h"

#include <gtest/gtest.h>

#include "support/telemetry_probe.h"
#include "telemetry/analytics.h"

namespace recording {
namespace {

using nlohmann::json;

// Compares the whole JSON object, so an added or missing property fails too. The GIF request asks
// for the microphone and leaves the speaker at its default, yet both are reported as false, while
// WebM keeps them.
TEST(RecordingReports, StartPropertiesFollowThePlan) {
  StartRequest gif;
  gif.gif = true;
  gif.mic = true;
  gif.region = std::vector<int32_t>{};  // any region argument counts as a region
  StartRequest webm;
  webm.format = "webm";
  webm.quality = "4k";
  webm.fps = 60;
  webm.mic = true;
  StartRequest mp4;
  mp4.spk = false;
  struct Case {
    const char* what;
    StartRequest request;
    json expected;
  } cases[] = {
      {"gif", gif,
       {{"kind", "record_gif"}, {"format", "gif"}, {"quality", "hd"}, {"fps_target", 15}, {"video_encoder", "libx264"},
        {"has_mic", false}, {"has_speaker", false}, {"region_kind", "custom_rect"}}},
      {"webm", webm,
       {{"kind", "record_video"}, {"format", "webm"}, {"quality", "4k"}, {"fps_target", 60},
        {"video_encoder", "libvpx-vp9"}, {"has_mic", true}, {"has_speaker", true}, {"region_kind", "fullscreen"}}},
      {"mp4", mp4,
       {{"kind", "record_video"}, {"format", "mp4"}, {"quality", "hd"}, {"fps_target", 30}, {"video_encoder", "libx264"},
        {"has_mic", false}, {"has_speaker", false}, {"region_kind", "fullscreen"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(media_props(plan_recording(c.request), "libx264"), c.expected) << c.what;
}

TEST(RecordingReports, DurationBuckets) {
  struct Case {
    uint64_t seconds;
    const char* bucket;
  } cases[] = {{0, "<10s"}, {9, "<10s"}, {10, "10-60s"}, {59, "10-60s"}, {60, "1-5min"}, {299, "1-5min"}, {300, ">5min"}};
  // Each limit is tested on both sides, as a bucket's lower end belongs to it: 59 is still
  // "10-60s", 60 is already "1-5min".
  for (const auto& c : cases) EXPECT_EQ(duration_bucket(c.seconds), c.bucket) << c.seconds;
}

TEST(RecordingReports, EndRecordAddsDurationResultAndExtrasToTheStart) {
  const json start = {{"kind", "record_gif"}, {"format", "gif"}};
  // The extras are applied over the start properties, so a key found in both takes the extra's
  // value: "format" turns from "gif" into "x".
  EXPECT_EQ(media_capture_record(start, 12, "success", json{{"output_size_mb", 1.25}, {"format", "x"}}),
            (json{{"kind", "record_gif"}, {"format", "x"}, {"duration_sec", 12}, {"result", "success"},
                  {"output_size_mb", 1.25}}));
  // A null start works as an empty object, leaving just the duration and the result.
  EXPECT_EQ(media_capture_record(json(), 0, "discarded"), (json{{"duration_sec", 0}, {"result", "discarded"}}));
}

TEST(RecordingReports, StopAndFailureReachBothChannelsWithConsent) {
  TelemetryProbe probe(true);
  const size_t held = telemetry::analytics::held_count();
  StartRequest r;
  r.gif = true;
  const Plan plan = plan_recording(r);
  const json start = media_props(plan, "libx264");
  report_started(plan, "libx264");
  report_stopped(42, false);
  report_stopped(3, true);
  report_failed(start, 42, "gif_transcode", "GIF 转码失败: /home/someone/x.mp4");
  report_media_capture(start, 3, "discarded");

  // Five reports raise the held count by four, because report_media_capture goes to the probe's
  // queue alone. The count is compared with its value before the reports, since it may not start
  // at 0.
  EXPECT_EQ(telemetry::analytics::held_count(), held + 4) << "started, two stops, failed";
  EXPECT_EQ(telemetry_vps::lock_state()->record_count, 1u) << "a discard is not a recording";
  const auto media = probe.queued("media_capture");
  // One record comes from report_failed, which queues it together with the app_error, and the
  // other from the direct call.
  ASSERT_EQ(media.size(), 2u);
  EXPECT_EQ(media[0].props["result"], "failed");
  EXPECT_EQ(media[0].props["fail_stage"], "gif_transcode");
  EXPECT_EQ(media[0].props["kind"], "record_gif");
  EXPECT_EQ(media[0].props["duration_sec"], 42);
  EXPECT_EQ(media[1].props["result"], "discarded");
  const auto errors = probe.queued("app_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].props["kind"], "record_fail");
  EXPECT_EQ(errors[0].props["module"], "record");
  EXPECT_EQ(errors[0].props["stage"], "encode");
  EXPECT_EQ(errors[0].props["message"].get<std::string>().find("someone"), std::string::npos)
      << "the user's folder name stays home";
  telemetry::analytics::flush();  // nobody answers: the events stay held, nothing else happens
}

TEST(RecordingReports, NothingIsQueuedOrHeldWithoutConsent) {
  TelemetryProbe probe(false);
  const size_t held = telemetry::analytics::held_count();
  const Plan plan = plan_recording(StartRequest{});
  const json start = media_props(plan, "libx264");
  report_started(plan, "libx264");
  report_stopped(42, false);
  report_failed(start, 42, "mux", "合成失败");
  report_media_capture(start, 42, "success", json{{"output_size_mb", 1.0}});
  EXPECT_EQ(telemetry::analytics::held_count(), held);
  EXPECT_TRUE(probe.queued().empty());
}

}  // namespace
}  // namespace recording
