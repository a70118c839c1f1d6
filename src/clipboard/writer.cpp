/*
 * Puts a text or a raw RGBA picture on the clipboard. A picture is scanned for transparency and
 * encoded to PNG on the calling thread; only the finished bytes go through tasks::run_on_main,
 * under the same time limit as a text. A Status holding a string means failure, so each step tests
 * for one and returns early with its own prefix.
 */
#include "clipboard/writer.h"

#include <chrono>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/durations.h"
#include "clipboard/picture.h"
#include "platform/clipboard.h"
#include "platform/png_encode.h"
#include "settings/settings_file.h"
#include "tasks/tasks.h"

namespace clipboard {
namespace {

using Clock = std::chrono::steady_clock;

// Owning the clipboard is a short step of the event loop; this bounds the wait for a busy one.
constexpr std::chrono::milliseconds kMainLimit{2000};

std::string since(Clock::time_point t) { return durations::text(Clock::now() - t); }

// Any value other than "white" keeps transparency, an unknown one included.
bool keeps_transparency() { return settings::load_settings().pin_copy_transparency != "white"; }

Status write_image(std::string_view rgba, uint32_t width, uint32_t height) {
  const bool keep_setting = keeps_transparency();
  const auto scan_start = Clock::now();
  const bool has_alpha = has_transparency(rgba);
  const auto scan_time = since(scan_start);
  // An alpha channel is written only when the picture uses it and the setting allows it; an opaque
  // picture becomes RGB whatever the setting.
  const bool keep = has_alpha && keep_setting;
  const auto encode_start = Clock::now();
  auto png = keep ? platform::encode_png(rgba, width, height, platform::PixelLayout::Rgba)
                  : platform::encode_png(opaque_rgb(rgba, has_alpha), width, height, platform::PixelLayout::Rgb);
  if (!png) return fmt::format("编码 PNG 失败: {}", png.error());
  const auto encode_time = since(encode_start);
  // Taken before the task below moves the bytes away, because the log line still needs their size.
  const size_t png_kb = png->size() / 1024;
  const auto write_start = Clock::now();
  auto put = tasks::run_on_main("写剪贴板", kMainLimit,
                                [png = std::move(*png)]() mutable { return platform::clipboard_put_png(std::move(png)); });
  if (put) return fmt::format("打开剪贴板失败: {}", *put);
  spdlog::info("[复制耗时] write_image_rgba {}×{}: 扫alpha={}(has_alpha={}) 组PNG={}({} KB, 透明={}) 写剪贴板={}", width,
               height, scan_time, has_alpha, encode_time, png_kb, keep, since(write_start));
  return kOk;
}

}  // namespace

Status set_clipboard_text(const std::string& text) {
  // The task holds its own copy of the text, so it does not depend on the caller's string.
  auto put = tasks::run_on_main("写剪贴板", kMainLimit, [text] { return platform::clipboard_put_text(text); });
  if (put) return fmt::format("写文本失败: {}", *put);
  return kOk;
}

Status set_clipboard_image(std::string_view rgba, uint32_t width, uint32_t height, size_t body_bytes) {
  const auto start = Clock::now();
  Status result = write_image(rgba, width, height);
  // Logged for a failed write too; the time covers scan, encoding and the main-thread step.
  spdlog::info("[复制耗时] set_clipboard_image_raw(裸RGBA/worker线程) {}×{}: 收到 {} KB, 后端总={}", width, height,
               body_bytes / 1024, since(start));
  return result;
}

}  // namespace clipboard
