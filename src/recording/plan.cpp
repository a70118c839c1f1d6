#include "recording/plan.h"

#include <algorithm>

#include <fmt/format.h>

namespace recording {

QualityPreset quality_preset(std::string_view q) {
  if (q == "sd") return {720, 28, 34};
  if (q == "uhd") return {1440, 21, 28};
  if (q == "4k") return {2160, 21, 31};
  return {1080, 25, 31};
}

namespace {

uint32_t clamp_rate(uint32_t r) { return std::clamp<uint32_t>(r, 1, 60); }

int32_t even_down(int32_t v) { return std::max<int32_t>(2, v - (v % 2)); }

}  // namespace

Plan plan_recording(const StartRequest& r) {
  Plan p;
  p.gif = r.gif;
  p.gif_fps = clamp_rate(r.fps.value_or(15));
  const uint32_t video_rate = clamp_rate(r.fps.value_or(30));
  p.rate = p.gif ? p.gif_fps : video_rate;
  p.quality = r.quality.value_or("hd");
  p.webm = !p.gif && r.format && *r.format == "webm";
  p.container = p.webm ? "webm" : "mp4";
  p.final_ext = p.gif ? "gif" : p.container;
  p.region_given = r.region.has_value();
  if (r.region && r.region->size() == 4 && (*r.region)[2] > 0 && (*r.region)[3] > 0) {
    const auto& v = *r.region;
    p.area = Area{v[0], v[1], even_down(v[2]), even_down(v[3])};
  }
  p.scale_filter = fmt::format("scale=-2:'min(ih,{})':flags=bicubic", quality_preset(p.quality).height);
  p.mic = !p.gif && r.mic;
  p.spk = !p.gif && r.spk;
  return p;
}

std::string video_encoder_name(const Plan& plan, std::string_view h264_encoder) {
  return plan.webm ? "libvpx-vp9" : std::string(h264_encoder);
}

std::vector<std::string> encoder_args(const Plan& plan, std::string_view h264_encoder, std::string_view display,
                                      const std::string& out) {
  const QualityPreset q = quality_preset(plan.quality);
  // The grab runs on a thread of its own with a queue of about a second of frames, so that
  // the encoder's start and its slower moments never hold up the grab.
  // A whole screen of unknown size counts as a large one: the queue stays short rather than
  // holding gigabytes.
  const Area grabbed = plan.area ? *plan.area : plan.screen.value_or(Area{0, 0, 3840, 2160});
  const int64_t frame_bytes = std::max<int64_t>(1, int64_t(grabbed.w) * grabbed.h * 4);
  const int64_t queue = std::clamp<int64_t>(kGrabQueueBytes / frame_bytes, 8, 2 * int64_t(plan.rate));
  std::vector<std::string> a = {"-hide_banner", "-y", "-thread_queue_size", std::to_string(queue), "-f", "x11grab",
                                "-framerate", std::to_string(plan.rate)};
  std::string input(display);
  if (plan.area) {
    a.insert(a.end(), {"-video_size", fmt::format("{}x{}", plan.area->w, plan.area->h)});
    input += fmt::format("+{},{}", plan.area->x, plan.area->y);
  }
  // The grab takes one frame per tick of its own clock and catches up on the ticks it missed
  // (while the encoder starts, or when the grab thread is kept waiting) with frames taken back
  // to back. Stamped with the moment of each grab, those frames bunch up and the constant output
  // rate would drop them and repeat the one before: each frame is stamped with its tick instead.
  // A grab that falls further behind than the lag below follows the clock again, so that a
  // machine too slow for the encoder repeats frames rather than let picture and sound part.
  const std::string stamps = fmt::format("setpts='max(N/({})/TB,(PTS-STARTPTS)-{}/TB)'", plan.rate, kGrabLagLimit);
  // A constant output rate gives every stretch of a paused recording the same time base, so
  // the stretches join end to end; the encoder's report then counts dropped frames too.
  a.insert(a.end(), {"-i", input, "-vf", stamps + "," + plan.scale_filter, "-r", std::to_string(plan.rate)});
  if (plan.webm) {
    a.insert(a.end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-b:v", "0", "-crf", std::to_string(q.vp9_crf),
                       "-deadline", "realtime", "-cpu-used", "6", "-row-mt", "1", "-g", "60", "-an"});
  } else {
    a.insert(a.end(), {"-c:v", std::string(h264_encoder), "-pix_fmt", "yuv420p"});
    if (h264_encoder == "libx264") {
      // A fast preset keeps up with a 1080p screen at 60 fps on an ordinary processor.
      a.insert(a.end(), {"-preset", "veryfast", "-crf", std::to_string(q.h264_q)});
    } else if (h264_encoder == "h264_nvenc") {
      a.insert(a.end(), {"-rc", "vbr", "-cq", std::to_string(q.h264_q)});
    } else if (h264_encoder == "h264_qsv") {
      a.insert(a.end(), {"-global_quality", std::to_string(q.h264_q)});
    }
    a.insert(a.end(), {"-g", "60", "-movflags", "+faststart", "-an"});
  }
  a.push_back(out);
  return a;
}

}  // namespace recording
