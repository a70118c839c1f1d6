/*
 * Checks how a start request becomes a plan and how the plan becomes the encoder's arguments. The
 * plan settles rate, container, sound, quality and area, with defaults for what is absent or
 * malformed; encoder_args then writes them out for the chosen encoder and display. The tests
 * compare single options and do not start the encoder.
 */
#include "recording/plan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace recording {
namespace {

std::string after(const std::vector<std::string>& a, const std::string& key) {
  auto it = std::find(a.begin(), a.end(), key);
  return it == a.end() || it + 1 == a.end() ? "<none>" : *(it + 1);
}

TEST(Plan, FrameRatesFollowTheFormatAndAreClampedToOneToSixty) {
  // Without a rate, video gets 30 and GIF 15. A given rate is only clamped, so a GIF may have 25,
  // while 0 becomes 1 and 120 becomes 60.
  struct Case {
    bool gif;
    std::optional<uint32_t> fps;
    uint32_t rate;
  } cases[] = {{false, std::nullopt, 30}, {true, std::nullopt, 15}, {false, 0, 1}, {false, 120, 60}, {true, 25, 25}, {true, 0, 1}};
  for (const auto& c : cases) {
    StartRequest r;
    r.gif = c.gif;
    r.fps = c.fps;
    EXPECT_EQ(plan_recording(r).rate, c.rate) << "gif=" << c.gif << " fps=" << c.fps.value_or(999);
  }
}

TEST(Plan, ContainerAndSoundFollowFormatAndGif) {
  StartRequest r;
  r.format = "WEBM";
  EXPECT_EQ(plan_recording(r).container, "mp4");  // matched exactly
  r.format = "webm";
  Plan p = plan_recording(r);
  EXPECT_EQ(p.container, "webm");
  EXPECT_EQ(p.final_ext, "webm");
  EXPECT_TRUE(p.spk);
  // The format is still "webm" here, but a GIF is recorded as MP4 first and converted later. It
  // has no sound, so even the requested microphone is dropped.
  r.gif = true;
  r.mic = true;
  p = plan_recording(r);
  EXPECT_EQ(p.container, "mp4");
  EXPECT_EQ(p.final_ext, "gif");
  EXPECT_FALSE(p.mic);
  EXPECT_FALSE(p.spk);
}

TEST(Plan, QualityPresetsWithUnknownTextsAsHd) {
  EXPECT_EQ(quality_preset("sd").height, 720);
  EXPECT_EQ(quality_preset("uhd").height, 1440);
  EXPECT_EQ(quality_preset("4k").vp9_crf, 31);
  EXPECT_EQ(quality_preset("HD").height, 1080);
  StartRequest r;
  r.quality = "ultra";
  Plan p = plan_recording(r);
  // The unknown text is kept in the plan as given; only the preset behind it falls back.
  EXPECT_EQ(p.quality, "ultra");
  // min(ih,1080) only ever shrinks: a 720-line screen keeps its height. The -2 lets the width
  // follow in proportion and stay even.
  EXPECT_EQ(p.scale_filter, "scale=-2:'min(ih,1080)':flags=bicubic");
}

TEST(Plan, RegionIsUsedOnlyWhenWellFormedAndIsRoundedToEvenSizes) {
  StartRequest r;
  r.region = std::vector<int32_t>{100, 100, 301, 201};
  Plan p = plan_recording(r);
  ASSERT_TRUE(p.area);
  EXPECT_EQ(p.area->w, 300);
  EXPECT_EQ(p.area->h, 200);
  // Too few numbers, no width and a negative height each leave the plan without an area, though it
  // still notes that a region was given.
  for (auto bad : {std::vector<int32_t>{1, 2, 3}, std::vector<int32_t>{0, 0, 0, 10}, std::vector<int32_t>{0, 0, 10, -4}}) {
    r.region = bad;
    p = plan_recording(r);
    EXPECT_FALSE(p.area);
    EXPECT_TRUE(p.region_given);
  }
}

TEST(EncoderArgs, GrabTheRegionOfTheDisplayAndEndWithTheFile) {
  StartRequest r;
  r.region = std::vector<int32_t>{-40, 16, 640, 480};
  const auto a = encoder_args(plan_recording(r), "libx264", ":7", "/tmp/x.mp4");
  EXPECT_EQ(after(a, "-f"), "x11grab");
  EXPECT_EQ(after(a, "-video_size"), "640x480");
  // The offset follows a plus sign even when it is negative, hence "+-40".
  EXPECT_EQ(after(a, "-i"), ":7+-40,16");
  EXPECT_EQ(after(a, "-c:v"), "libx264");
  EXPECT_EQ(after(a, "-crf"), "25");
  EXPECT_EQ(after(a, "-framerate"), "30");
  EXPECT_EQ(after(a, "-r"), "30");
  EXPECT_EQ(a.back(), "/tmp/x.mp4");
  EXPECT_NE(std::find(a.begin(), a.end(), "-an"), a.end());
}

TEST(EncoderArgs, WholeScreenWithoutRegionAndVp9ForWebm) {
  StartRequest r;
  r.format = "webm";
  r.quality = "sd";
  const auto a = encoder_args(plan_recording(r), "libx264", ":0", "/tmp/x.webm");
  EXPECT_EQ(after(a, "-i"), ":0");
  // With neither a region nor a known screen size, no size is passed to the grab.
  EXPECT_EQ(std::find(a.begin(), a.end(), "-video_size"), a.end());
  EXPECT_EQ(after(a, "-c:v"), "libvpx-vp9");
  EXPECT_EQ(after(a, "-crf"), "34");
  EXPECT_EQ(std::find(a.begin(), a.end(), "-movflags"), a.end());
}

TEST(EncoderArgs, TheGrabQueuesAboutASecondAndStampsFramesWithItsTicks) {
  StartRequest r;
  Plan plan = plan_recording(r);
  plan.screen = Area{0, 0, 1920, 1080};
  const auto whole = encoder_args(plan, "libx264", ":0", "o.mp4");
  // Before the input it belongs to; a 1920x1080 screen's frames take 8 MB each, and a screen
  // of unknown size counts as 3840x2160.
  EXPECT_LT(std::find(whole.begin(), whole.end(), "-thread_queue_size"), std::find(whole.begin(), whole.end(), "-i"));
  // At 4 bytes a pixel, 32 frames of 1920x1080 take about 265 MB, and so do the 8 frames of
  // 3840x2160 expected below.
  EXPECT_EQ(after(whole, "-thread_queue_size"), "32");
  EXPECT_EQ(after(encoder_args(plan_recording(r), "libx264", ":0", "o.mp4"), "-thread_queue_size"), "8");
  // Frame N is never stamped earlier than N/30 s; the grab's own time less 0.25 s wins only when
  // it is later. Frame 30 grabbed at 1.1 s gets max(1, 0.85) = 1 s, but grabbed at 2 s it gets
  // 1.75 s.
  EXPECT_EQ(after(whole, "-vf"),
            "setpts='max(N/(30)/TB,(PTS-STARTPTS)-0.25/TB)',scale=-2:'min(ih,1080)':flags=bicubic");
  // Small areas: two seconds at most; the queue never goes below eight frames.
  r.region = std::vector<int32_t>{0, 0, 320, 240};
  r.fps = 10;
  // Two seconds at 10 frames per second make 20, though memory would allow far more of these small
  // frames.
  EXPECT_EQ(after(encoder_args(plan_recording(r), "libx264", ":0", "o.mp4"), "-thread_queue_size"), "20");
  r.region = std::vector<int32_t>{0, 0, 7680, 4320};
  r.fps = 60;
  EXPECT_EQ(after(encoder_args(plan_recording(r), "libx264", ":0", "o.mp4"), "-thread_queue_size"), "8");
}

TEST(EncoderArgs, HardwareEncodersGetTheirQualityOption) {
  const Plan p = plan_recording(StartRequest{});
  // The same value as x264's -crf for a default request; only the option's name changes with the
  // encoder.
  EXPECT_EQ(after(encoder_args(p, "h264_nvenc", ":0", "o.mp4"), "-cq"), "25");
  EXPECT_EQ(after(encoder_args(p, "h264_qsv", ":0", "o.mp4"), "-global_quality"), "25");
}

}  // namespace
}  // namespace recording
