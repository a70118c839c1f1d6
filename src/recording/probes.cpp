/*
 * Picks the H.264 encoder by trying each hardware candidate on a tiny generated clip and taking
 * the first that works, else the software one. The result is kept for the life of the process, so
 * the trials run once; prewarming does them ahead of the first caller that needs the answer.
 */
#include "recording/probes.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "common/unicode_space.h"
#include "platform/child_process.h"
#include "recording/plan.h"
#include "recording/programs.h"

namespace recording {
namespace {

// A test never holds up a recording start for long, even when a driver hangs.
constexpr std::chrono::seconds kTestLimit{20};

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

// Lines are searched from the top, and the first holding any key wins whatever the key's position
// in the list. "Cannot load x" followed by "Conversion failed!" gives the former. Without a match
// the last line that is not blank is used.
std::string failure_reason(std::string_view err) {
  std::vector<std::string_view> lines;
  while (!err.empty()) {
    const size_t nl = err.find('\n');
    std::string_view line = err.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    err = nl == std::string_view::npos ? std::string_view{} : err.substr(nl + 1);
  }
  static constexpr std::string_view kKeys[] = {"driver", "api", "not support", "cannot load", "dimension"};
  for (auto line : lines) {
    const std::string l = lower(line);
    for (auto k : kKeys) {
      if (l.find(k) != std::string::npos) return std::string(unicode_space::trim(line));
    }
  }
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (!unicode_space::is_blank(*it)) return std::string(unicode_space::trim(*it));
  }
  return "未知错误";
}

Status test_encoder(const std::filesystem::path& ffmpeg, std::string_view encoder) {
  platform::ChildRun run;
  run.program = ffmpeg;
  // Encodes two frames (0.2 s at 10 per second) and discards the output, so only the exit code and
  // error text matter.
  run.args = {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=0.2:size=320x240:rate=10",
              "-c:v", std::string(encoder), "-f", "null", "-"};
  run.limit = kTestLimit;
  auto r = platform::run_child(run);
  if (!r) return "启动失败: " + r.error();
  // Tested before the exit code, so a run that was cut off is reported as a timeout.
  if (r->timed_out) return std::string("超时");
  if (r->exit_code == 0) return kOk;
  return failure_reason(r->err);
}

std::string probe_encoder(const std::filesystem::path& ffmpeg) {
  for (const char* name : kHardwareH264) {
    if (auto err = test_encoder(ffmpeg, name)) {
      spdlog::debug("[录屏][探测] {}: FAIL ({})", name, *err);
      continue;
    }
    spdlog::debug("[录屏][探测] {}: OK ← 选用硬件编码器", name);
    return name;
  }
  // This test only decides what is logged: the software encoder is returned even when it fails.
  if (auto err = test_encoder(ffmpeg, kSoftwareH264)) {
    spdlog::error("[录屏][探测] {} 不可用 ({})", kSoftwareH264, *err);
  } else {
    spdlog::warn("[录屏][探测] 无可用硬件编码器，回退 {} 软件编码", kSoftwareH264);
  }
  return kSoftwareH264;
}

// Only the first call's path is tested; later calls get the stored choice whatever path they pass.
// Callers arriving during the trials wait for them to end.
std::string encoder_choice(const std::filesystem::path& ffmpeg) {
  static std::once_flag once;
  static std::string choice;
  std::call_once(once, [&] { choice = probe_encoder(ffmpeg); });
  return choice;
}

void prewarm() {
  auto ff = ffmpeg_path();
  if (!ff) return;
  const std::string enc = encoder_choice(*ff);
  spdlog::debug("[录屏] 预热完成：编码器={}", enc);
}

}  // namespace recording
