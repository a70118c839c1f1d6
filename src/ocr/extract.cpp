/*
 * Turns a Base64 picture into recognised text lines by running a separate OCR program on a
 * temporary file. extract_text hands the work to the blocking pool and waits; run_glyphex decodes
 * the picture, finds the program, writes the file, runs the child and removes the file again.
 * run_child maps each way the child can end to one error text, and leaves reading its output to
 * parse_report. Runs that get as far as looking for the program are reported to telemetry, whether
 * they succeed or fail; earlier failures are not.
 */
#include "ocr/extract.h"

#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/base64.h"
#include "common/durations.h"
#include "common/utf8.h"
#include "cpu/cpu.h"
#include "platform/child_process.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/picture_codec.h"
#include "tasks/tasks.h"
#include "telemetry_vps/reports.h"

namespace ocr {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Keeps the picture names of simultaneous runs in this process apart; the process id in the name
// does the same between processes.
std::atomic<uint64_t> g_temp_seq{0};

// Used both to name new pictures and to find old ones, so the clean-up follows if it changes.
constexpr std::string_view kPicturePrefix = "vantrix_ocr_";

// A run removes its picture itself; one cut short by a kill or a crash leaves it, a copy of what
// was on the screen, under a process id no later run has. A run lasts a minute at most, so a
// picture ten minutes old is nobody's.
void remove_left_pictures(const fs::path& dir) {
  platform::remove_old_files(
      dir, [](std::string_view name) { return name.starts_with(kPicturePrefix) && name.ends_with(".png"); },
      std::chrono::minutes(10));
}

std::string one(double ms) { return fmt::format("{:.1f}", ms); }

// Error texts may carry the program's output, which holds recognised text; log lines carry
// only the part before it.
std::string_view log_part(std::string_view error) {
  // Each cut works on what the one before left, so the text ends before the earliest separator.
  // "OCR CLI 未输出 JSON，stdout: abc" first loses ": abc", then "，stdout", and "OCR CLI 未输出 JSON" is
  // logged.
  for (std::string_view cut : {": ", "：", "，"}) {
    if (auto at = error.find(cut); at != std::string_view::npos) error = error.substr(0, at);
  }
  return error;
}

Result<std::vector<OcrTextLine>> run_child(const fs::path& program, const fs::path& picture,
                                           const RunLimits& limits) {
  const fs::path dir = program.parent_path();
  if (dir.empty()) return Error{"OCR CLI 路径无父目录"};
  const fs::path models = dir / "models";
  std::error_code ec;
  if (!fs::exists(models, ec)) return Error{fmt::format("OCR 模型目录不存在: {}", models.string())};
  spdlog::debug("[OCR执行] CLI={} 模型目录={} 工作目录={} 图片={}", program.string(), models.string(), dir.string(),
                picture.string());
  // The child's working directory is the program's folder, which is why the relative "models"
  // reaches the directory checked above.
  platform::ChildRun run{program, {picture.string(), "--json", "--models", "models"}, dir, limits.child};
  run.stop = limits.stop;
  auto outcome = platform::run_child(run);
  if (!outcome) {
    std::string text = "启动 OCR CLI 失败: " + outcome.error();
    spdlog::error("[OCR错误] {}", text);
    return Error{text};
  }
  // Tested before the time limit and the exit code, so a child ended because of the exit is
  // answered as cancelled and not as a failed run.
  if (outcome->stopped) {
    spdlog::info("[OCR] 程序退出，结束 OCR 子进程");
    return Error{"OCR 已取消：程序正在退出"};
  }
  if (outcome->timed_out) {
    std::string text = timeout_text(limits.child);
    spdlog::error("[OCR错误] {} CLI={}", text, program.string());
    return Error{text};
  }
  const std::string out = utf8::lossy(outcome->out);
  if (outcome->exit_code != 0) {
    const std::string err = utf8::lossy(outcome->err);
    // Of standard output only the size is logged, because it can hold recognised text.
    spdlog::error("[OCR错误] 退出码={}\n  CLI: {}\n  模型目录: {}\n  stderr: {}\n  stdout: {} 字节", outcome->exit_code,
                  program.string(), models.string(), err, out.size());
    return Error{"OCR CLI 退出码非零: " + err};
  }
  spdlog::debug("[OCR执行] 成功，解析JSON输出");
  auto lines = parse_report(out);
  if (!lines) {
    spdlog::error("[OCR错误] {}（输出 {} 字节）", log_part(lines.error()), out.size());
    return lines;
  }
  // An empty list becomes an error here, so a successful run carries at least one line.
  if (lines->empty()) {
    spdlog::warn("[OCR警告] 未识别到文字");
    return Error{kNoText};
  }
  spdlog::info("[OCR成功] 识别到 {} 行文字", lines->size());
  return lines;
}

}  // namespace

std::string timeout_text(std::chrono::milliseconds limit) {
  // Whole seconds, rounded down: 1500 ms reads as 1.
  return fmt::format("OCR CLI 超时：{} 秒内未结束，已终止", limit.count() / 1000);
}

std::optional<fs::path> ocr_resource_path(std::string_view name) {
  fs::path p = platform::resources_dir() / "OCR" / fs::path(std::string(name));
  // With an error code, a path that cannot be examined counts as missing instead of throwing.
  std::error_code ec;
  if (fs::exists(p, ec)) return p;
  return std::nullopt;
}

Result<OcrTextResult> run_glyphex(std::string png_base64, const RunLimits& limits) {
  const auto start = Clock::now();
  if (!cpu::has_avx2()) {
    spdlog::warn("[OCR] 无 AVX2，拒绝启动 OCR 子进程（该子进程自带以 AVX2 为基线的 libonnxruntime.so.1）");
    return Error{cpu::NO_AVX2_MESSAGE};
  }
  auto t = Clock::now();
  auto bytes = base64::decode(png_base64);
  if (!bytes) return Error{"base64 解码失败: " + bytes.error()};
  const double decode_ms = durations::to_ms(Clock::now() - t);

  t = Clock::now();
  // Decoded only to prove that it is a picture and to learn its size; the child gets the original
  // bytes.
  auto picture = platform::decode_picture(*bytes);
  if (!picture) return Error{"图片解码失败: " + picture.error()};
  const double image_ms = durations::to_ms(Clock::now() - t);
  OcrTextResult result{picture->width, picture->height, {}};
  // Frees the pixels before the child runs, which can take up to the whole time limit.
  picture->pixels = {};

  // Widened before multiplying: 70000 x 70000 is 4,900,000,000, more than 32 bits hold.
  const telemetry_vps::FeatureRun run{"ocr", start, uint64_t{result.img_w} * result.img_h};
  auto program = ocr_resource_path(kProgramName);
  if (!program) {
    telemetry_vps::report_feature_run(run, Status(kSdkUnavailable));
    return Error{kSdkUnavailable};
  }

  // The picture goes to the program's private folder, never to a shared one where another
  // user could read or replace it; the name is taken exclusively.
  t = Clock::now();
  auto dir = platform::private_temp_dir();
  if (!dir) return Error{"写临时图片失败: " + dir.error()};
  remove_left_pictures(*dir);
  const uint64_t seq = g_temp_seq.fetch_add(1);
  auto written = platform::write_new_file(*dir / fmt::format("{}{}_{}.png", kPicturePrefix, ::getpid(), seq), *bytes);
  if (!written) return Error{"写临时图片失败: " + written.error()};
  const double write_ms = durations::to_ms(Clock::now() - t);

  const auto cli_start = Clock::now();
  // No return stands between the written file and its removal below, so a failed run also drops
  // its picture; keep it that way.
  auto lines = run_child(*program, *written, limits);
  const double cli_ms = durations::to_ms(Clock::now() - cli_start);
  std::error_code ec;
  fs::remove(*written, ec);
  const double total_ms = durations::to_ms(Clock::now() - start);
  // A second record, because the line count is known only now; a failed run counts 0 lines. It
  // must be sent before the lines are moved into the result.
  telemetry_vps::FeatureRun ran{run.feature, start, run.input_px, {{"ocr_line_count", lines ? lines->size() : 0}}};
  ran.measured_ms = total_ms;
  telemetry_vps::report_feature_run(ran, lines);
  if (!lines) {
    spdlog::debug("[OCR耗时] input_b64_bytes={} image={}x{} failed={} decode_ms={} image_ms={} write_ms={} cli_ms={} total_ms={}",
                  png_base64.size(), result.img_w, result.img_h, log_part(lines.error()), one(decode_ms), one(image_ms),
                  one(write_ms), one(cli_ms), one(total_ms));
    return Error{lines.error()};
  }
  result.lines = std::move(*lines);
  spdlog::debug("[OCR耗时] input_b64_bytes={} image={}x{} lines={} decode_ms={} image_ms={} write_ms={} cli_ms={} total_ms={}",
                png_base64.size(), result.img_w, result.img_h, result.lines.size(), one(decode_ms), one(image_ms),
                one(write_ms), one(cli_ms), one(total_ms));
  return result;
}

Result<OcrTextResult> extract_text(std::string png_base64) {
  auto promise = std::make_shared<std::promise<Result<OcrTextResult>>>();
  auto answer = promise->get_future();
  // The lambda is mutable so that the picture text can be moved on into the run rather than
  // copied.
  tasks::spawn_blocking([promise, b64 = std::move(png_base64)]() mutable {
    // An exception from the run is turned into an ordinary error, so the waiting caller gets a
    // Result either way.
    try {
      promise->set_value(run_glyphex(std::move(b64)));
    } catch (const std::exception& e) {
      promise->set_value(Error{std::string("OCR 后台任务异常: ") + e.what()});
    }
  });
  try {
    return answer.get();
  } catch (const std::exception& e) {
    // The pool dropped the task (the program is exiting): the promise went without a value.
    return Error{std::string("OCR 后台任务异常: ") + e.what()};
  }
}

}  // namespace ocr
