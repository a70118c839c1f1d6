/*
 * Turns a Base64 picture into a Base64 RGBA PNG whose alpha is the model's foreground map.
 * remove_background picks the model, times the work and reports the outcome, while run does the
 * steps: decode, stretch to the model's square input, infer, scale the map to bytes, stretch it
 * back to the picture's size. The colours of the answer come from the full-size picture, not from
 * the stretched copy, so they lose no detail. Each failing step ends run with its own text, and
 * exceptions become texts one level up.
 */
#include "cutout/remove_background.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/base64.h"
#include "common/png_pixels.h"
#include "cpu/cpu.h"
#include "cutout/catalogue.h"
#include "cutout/resample.h"
#include "onnx_runtime/runtime.h"
#include "onnx_runtime/session.h"
#include "platform/picture_codec.h"
#include "platform/png_encode.h"
#include "telemetry_vps/reports.h"

namespace cutout {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Planar R, G, B of the stretched picture, normalised with the model's mean and std.
std::vector<float> input_tensor(const std::vector<uint8_t>& rgb, uint32_t side, const CatalogueEntry& entry) {
  const size_t plane = size_t(side) * side;
  std::vector<float> data(3 * plane);
  for (size_t i = 0; i < plane; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      // The source is interleaved (i * 3 + c) and the result planar (c * plane + i), the layout
      // the {1, 3, side, side} shape in run describes.
      data[c * plane + i] = (float(rgb[i * 3 + c]) / 255.0f - entry.mean[c]) / entry.std[c];
    }
  }
  return data;
}

// Drops the fourth byte of each pixel, because both the model input and the final assembly in run
// index three bytes per pixel.
std::vector<uint8_t> to_rgb(const platform::Picture& p) {
  if (!p.has_alpha) return p.pixels;
  std::vector<uint8_t> rgb(size_t(p.width) * p.height * 3);
  for (size_t i = 0, n = size_t(p.width) * p.height; i < n; ++i) {
    std::copy_n(&p.pixels[i * 4], 3, &rgb[i * 3]);
  }
  return rgb;
}

Result<std::string> run(const std::string& text, const std::string& model_id) {
  // A Status holds a text on failure, so a true value here means the runtime is not ready.
  if (Status s = onnx_runtime::onnx_runtime_ready()) return Error{*s};
  auto bytes = base64::decode(text);
  if (!bytes) return Error{"base64 解码失败: " + bytes.error()};
  const CatalogueEntry* entry = find_entry(model_id);
  if (!entry) return Error{unknown_model_text(model_id)};
  auto path = model_path(*entry);
  if (!path) return Error{path.error()};
  std::error_code ec;
  // With the error_code overload a failed lookup gives false instead of throwing, so an
  // unreachable path is answered like an absent model.
  if (!std::filesystem::exists(*path, ec)) return Error{kModelMissingText};
  auto picture = platform::decode_picture(*bytes);
  if (!picture) return Error{"解码图片失败: " + picture.error()};
  const uint32_t w = picture->width, h = picture->height, side = entry->input_size;
  // Must precede the resizing: resize_triangle answers an empty vector for a zero side, which
  // input_tensor would then index out of bounds.
  if (w == 0 || h == 0) return Error{"图片尺寸非法"};
  spdlog::info("[AI抠图] 开始推理 model={} 原图={}x{} input_size={}", model_id, w, h, side);

  // Kept at full size to the end, where it supplies the colours of the answer.
  std::vector<uint8_t> rgb = to_rgb(*picture);
  std::vector<float> input = input_tensor(resize_triangle(rgb, w, h, 3, side, side), side, *entry);

  if (!cpu::has_avx2()) {
    spdlog::warn("[抠图] {}", cpu::NO_AVX2_MESSAGE);
    return Error{cpu::NO_AVX2_MESSAGE};
  }
  const auto t1 = Clock::now();
  auto session = onnx_runtime::open_session(*path);
  if (!session) return Error{session.error()};
  spdlog::debug("[抠图] session 建立 {:.1f}ms 模型={} 输入边长={}", ms_since(t1), path->string(), side);
  auto tensor = onnx_runtime::tensor_over(onnx_runtime::Element::Float, input.data(), input.size() * sizeof(float),
                                          {1, 3, int64_t(side), int64_t(side)});
  if (!tensor) return Error{"构建输入张量失败: " + tensor.error()};
  // Bound by position: whatever the model calls its first input.
  auto names = onnx_runtime::input_names(*session);
  if (!names) return Error{"推理失败: " + names.error()};
  if (names->empty()) return Error{"推理失败: 模型没有输入"};
  const auto t2 = Clock::now();
  auto outputs = onnx_runtime::run(*session, {names->front()}, {*tensor});
  if (!outputs) return Error{"推理失败: " + outputs.error()};
  spdlog::debug("[抠图] 推理 {:.1f}ms 输入={}x{}", ms_since(t2), side, side);
  if (outputs->empty()) return Error{"取推理输出失败: 模型没有输出"};
  auto view = onnx_runtime::read_tensor(outputs->front(), onnx_runtime::Element::Float);
  if (!view) return Error{"取推理输出失败: " + view.error()};
  const size_t needed = size_t(side) * side;
  // A larger output is accepted and only its first side × side values are used. A smaller one
  // would make normalised_mask read past its end: for side 320 the least is 102400 values.
  if (view->count < needed) return Error{fmt::format("输出尺寸异常: {} < {}", view->count, needed)};

  std::vector<uint8_t> mask = resize_triangle(normalised_mask(static_cast<const float*>(view->data), side), side,
                                              side, 1, w, h);
  std::string rgba(size_t(w) * h * 4, '\0');
  for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
    std::copy_n(&rgb[i * 3], 3, &rgba[i * 4]);
    // The picture's own alpha was dropped by to_rgb, so the mask replaces it rather than being
    // multiplied with it.
    rgba[i * 4 + 3] = char(mask[i]);
  }
  auto png = platform::encode_png(rgba, w, h, platform::PixelLayout::Rgba);
  if (!png) return Error{"编码 PNG 失败: " + png.error()};
  return base64::encode(*png);
}

}  // namespace

// Stretches the lowest value to 0 and the highest to 255. For -1, 0 and 3 the range is 4, so 0
// becomes 0.25, then 63.75, then byte 64.
std::vector<uint8_t> normalised_mask(const float* values, size_t side) {
  const size_t n = side * side;
  float hi = std::numeric_limits<float>::lowest(), lo = std::numeric_limits<float>::max();
  for (size_t i = 0; i < n; ++i) {
    // A NaN compares false, so std::max and std::min keep the previous bound and one NaN does not
    // spoil the range.
    hi = std::max(hi, values[i]);
    lo = std::min(lo, values[i]);
  }
  // The floor avoids 0 / 0 on a constant map: every value then equals lo and the whole mask is 0,
  // fully transparent.
  const float range = std::max(hi - lo, 0.000001f);
  std::vector<uint8_t> mask(n);
  for (size_t i = 0; i < n; ++i) {
    float a = std::clamp((values[i] - lo) / range, 0.0f, 1.0f);
    if (std::isnan(a)) a = 0;  // a model that answers NaN must not give an undefined byte
    mask[i] = uint8_t(std::clamp(std::lround(a * 255.0f), 0L, 255L));
  }
  return mask;
}

Result<std::string> remove_background(const std::string& png_base64) {
  // Read once, so that the run, the log and the report name the same model even if the selection
  // changes meanwhile.
  const std::string model_id = current_model();
  const auto t0 = Clock::now();
  spdlog::info("[抠图] 开始：输入 {}px 模型 {}", base64::base64_png_pixels(png_base64), model_id);
  Result<std::string> result = Error{""};
  try {
    result = run(png_base64, model_id);
  } catch (const std::exception& e) {
    // Turning the exception into a result, instead of letting it pass, lets the logging and the
    // report below run for this failure too.
    result = Error{std::string("抠图任务异常: ") + e.what()};
  }
  if (result) spdlog::info("[抠图] 完成：{:.1f}ms", ms_since(t0));
  else spdlog::warn("[抠图] 失败：{:.1f}ms 原因={}", ms_since(t0), result.error());
  telemetry_vps::report_feature_run({"cutout", t0, base64::base64_png_pixels(png_base64), {{"cutout_model", model_id}}}, result);
  return result;
}

}  // namespace cutout
