/*
 * Runs the probe program on a recording and turns its JSON report into numbers, with 0 standing
 * for whatever could not be read. The same facts serve two callers: a check that a file has a
 * picture, and the page command, which adds a cover image and the file size. A missing or failing
 * tool costs the page command only the values it would have supplied.
 */
#include "recording/playable.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "common/base64.h"
#include "platform/child_process.h"
#include "recording/files.h"
#include "recording/programs.h"

namespace recording {
namespace {

namespace fs = std::filesystem;
// Applies to each child run separately, so a page command that runs both tools can wait for it
// twice.
constexpr std::chrono::seconds kProbeLimit{20};

// Text after the number is ignored, and text that does not start with one, such as "N/A", gives 0.
double read_number(std::string_view s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() ? v : 0;
}

}  // namespace

VideoFacts parse_probe_report(std::string_view text) {
  VideoFacts f;
  // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return f;
  auto streams = j.find("streams");
  if (streams != j.end() && streams->is_array() && !streams->empty() && (*streams)[0].is_object()) {
    const auto& s = (*streams)[0];
    auto dim = [&](const char* key) -> uint32_t {
      auto it = s.find(key);
      if (it == s.end() || !it->is_number_integer() || it->get<int64_t>() < 0) return 0;
      return static_cast<uint32_t>(it->get<uint64_t>() & 0xffffffffu);
    };
    f.width = dim("width");
    f.height = dim("height");
    auto rate = s.find("r_frame_rate");
    if (rate != s.end() && rate->is_string()) {
      const std::string r = rate->get<std::string>();
      const size_t slash = r.find('/');
      if (slash != std::string::npos) {
        const double num = read_number(std::string_view(r).substr(0, slash));
        const double den = read_number(std::string_view(r).substr(slash + 1));
        // The rate is a fraction: "30000/1001" gives about 29.97. The test keeps "0/0" from
        // dividing by zero.
        if (den > 0) f.fps = num / den;
      }
    }
  }
  auto format = j.find("format");
  if (format != j.end() && format->is_object()) {
    auto d = format->find("duration");
    if (d != format->end() && d->is_string()) {
      // The report gives seconds as text: "12.3456" becomes 12346 ms.
      const double ms = std::round(read_number(d->get<std::string>()) * 1000.0);
      // Converting a double beyond the integer's range is undefined, so it is capped first. The
      // maximum rounds up to 2^64 as a double, hence >= rather than >.
      if (ms >= static_cast<double>(std::numeric_limits<uint64_t>::max())) f.duration_ms = std::numeric_limits<uint64_t>::max();
      else if (ms > 0) f.duration_ms = static_cast<uint64_t>(ms);
    }
  }
  return f;
}

std::optional<VideoFacts> probe_video(const fs::path& file) {
  auto probe = ffprobe_path();
  if (!probe) {
    spdlog::warn("[录屏] 未找到 ffprobe，元信息不可用");
    return std::nullopt;
  }
  platform::ChildRun run;
  run.program = *probe;
  // Only the first video stream is selected, so the parser can take element 0 of the streams.
  run.args = {"-v", "quiet", "-print_format", "json", "-show_entries", "stream=width,height,r_frame_rate:format=duration",
              "-select_streams", "v:0", file.string()};
  run.limit = kProbeLimit;
  auto r = platform::run_child(run);
  if (!r) {
    spdlog::warn("[录屏] ffprobe 启动失败: {}", r.error());
    return std::nullopt;
  }
  if (r->exit_code != 0) {
    spdlog::warn("[录屏] ffprobe 探测失败（非零退出）");
    return std::nullopt;
  }
  return parse_probe_report(r->out);
}

// Without the probe program every file passes; with it, a failed probe or a zero width or height
// is a refusal.
Status check_playable(const fs::path& file) {
  if (!ffprobe_path()) return kOk;  // nothing to check with; the encoder's own exit stood for it
  auto facts = probe_video(file);
  if (!facts) return std::string("ffprobe 无法读取文件");
  if (facts->width == 0 || facts->height == 0) return std::string("文件中没有画面");
  return kOk;
}

Result<nlohmann::ordered_json> probe_recording(const std::string& path_text) {
  const fs::path path = page_path(path_text);
  // Runs before the file is touched, so a path outside the allowed folders gets the refusal
  // whether or not it exists.
  if (auto err = check_recording_source(path, "读取")) return Error{*err};
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return Error{"录像文件不存在"};
  const auto size = fs::file_size(path, ec);
  // On failure file_size returns the largest value of its type, which must not reach the page as a
  // size.
  const uint64_t size_bytes = ec ? 0 : size;

  std::string cover;
  if (auto ff = ffmpeg_path()) {
    platform::ChildRun run;
    run.program = *ff;
    // One frame goes to standard output as JPEG, so no temporary file is needed. Width is capped
    // at 720 and height follows, kept even: 1440x900 becomes 720x450, while 640x480 keeps its
    // size.
    run.args = {"-hide_banner", "-loglevel", "error", "-i", path.string(), "-frames:v", "1", "-vf",
                "scale='min(720,iw)':-2:flags=bicubic", "-q:v", "4", "-f", "mjpeg", "-"};
    run.limit = kProbeLimit;
    auto r = platform::run_child(run);
    if (!r) spdlog::warn("[录屏] 首帧封面抽取启动失败: {}", r.error());
    else if (r->exit_code == 0 && !r->out.empty()) cover = "data:image/jpeg;base64," + base64::encode(r->out);
    else spdlog::warn("[录屏] 首帧封面抽取失败（ffmpeg 无输出）");
  }
  // A failed probe still answers the page, with zeros beside whatever cover and size were found.
  const VideoFacts f = probe_video(path).value_or(VideoFacts{});
  spdlog::debug("[录屏] 探测完成 → {}x{} {}ms {}B {:.1f}fps cover={}", f.width, f.height, f.duration_ms, size_bytes, f.fps,
                !cover.empty());
  nlohmann::ordered_json out;
  out["cover"] = cover;
  out["width"] = f.width;
  out["height"] = f.height;
  out["durationMs"] = f.duration_ms;
  out["sizeBytes"] = size_bytes;
  out["fps"] = f.fps;
  return out;
}

}  // namespace recording
