#pragma once
// What a recording start asks for, and the encoder command line made of it: frame rates,
// the quality preset, the container, the screen area and the encoder's own options.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

struct StartRequest {
  bool mic = false;
  bool spk = true;
  std::string mic_id;
  std::string spk_id;
  std::optional<std::vector<int32_t>> region;  // [x, y, w, h] in screen pixels
  std::optional<std::string> quality;
  std::optional<std::string> format;
  bool gif = false;
  std::optional<uint32_t> fps;
};

struct QualityPreset {
  int height;    // frames taller than this are scaled down to it
  int h264_q;    // constant-quality value of the H.264 encoders
  int vp9_crf;
};

// Any text that is not one of "sd", "hd", "uhd", "4k" gets the values of "hd".
QualityPreset quality_preset(std::string_view quality);

struct Area {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

struct Plan {
  bool gif = false;
  bool webm = false;
  uint32_t rate = 30;     // frames per second of the capture
  uint32_t gif_fps = 15;
  std::string quality;    // as given ("hd" when absent)
  std::string container;  // of the encoder's file: "mp4" or "webm" (a GIF is recorded as MP4)
  std::string final_ext;  // "gif", "mp4" or "webm"
  bool region_given = false;
  std::optional<Area> area;  // the screen area, even-sized; none: the whole screen
  std::optional<Area> screen;  // the whole screen, when known (sizes the grab's queue)
  std::string scale_filter;
  bool mic = false;  // sound is asked for (never for a GIF)
  bool spk = false;
};

Plan plan_recording(const StartRequest& r);

// Memory the grab's queue may hold while the encoder is busy (frames of the screen area).
inline constexpr int64_t kGrabQueueBytes = int64_t(256) << 20;
// Seconds a grab may lag its tick before the frames follow the clock instead of the ticks.
inline constexpr double kGrabLagLimit = 0.25;

// The software encoder, used when no hardware encoder passes its test.
inline constexpr const char* kSoftwareH264 = "libx264";

// The encoder's arguments, `out` last. `display` is the X display the grab reads.
std::vector<std::string> encoder_args(const Plan& plan, std::string_view h264_encoder, std::string_view display,
                                      const std::string& out);

// The name logged and reported for the video encoder of a plan.
std::string video_encoder_name(const Plan& plan, std::string_view h264_encoder);

}  // namespace recording
