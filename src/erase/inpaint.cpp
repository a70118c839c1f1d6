/*
 * Erases the masked part of a picture with an ONNX model and answers with a Base64 PNG.
 * run_inpaint wraps run with timing, logs, telemetry and the handling of exceptions. run decodes
 * both inputs, lays them out as planar byte tensors, runs the session and turns the output back
 * into interleaved RGBA at the picture's size. Its checks run in a fixed order, so the first
 * failure decides the error text.
 */
#include "erase/inpaint.h"

#include <chrono>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/base64.h"
#include "common/png_pixels.h"
#include "cpu/cpu.h"
#include "cutout/resample.h"
#include "onnx_runtime/resources.h"
#include "onnx_runtime/runtime.h"
#include "onnx_runtime/session.h"
#include "platform/picture_codec.h"
#include "platform/png_encode.h"
#include "telemetry_vps/reports.h"

namespace erase {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Grey by the usual luma weights; the pages send pure black and white.
std::vector<uint8_t> grey_of(const platform::Picture& p) {
  const size_t n = size_t(p.width) * p.height, step = p.has_alpha ? 4 : 3;
  std::vector<uint8_t> grey(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* px = &p.pixels[i * step];
    // The weights add up to 1000 and the 500 rounds to nearest, so white gives (255000 + 500) /
    // 1000 = 255 and the result always fits a byte.
    grey[i] = uint8_t((299 * px[0] + 587 * px[1] + 114 * px[2] + 500) / 1000);
  }
  return grey;
}

// Scales by taking the source pixel at floor(position * old side / new side). From width 2 to 8,
// columns 0 to 3 read source column 0 and columns 4 to 7 read column 1. The source sides must not
// be zero, or there would be no pixel to read.
std::vector<uint8_t> nearest(const std::vector<uint8_t>& grey, uint32_t w, uint32_t h, uint32_t nw, uint32_t nh) {
  std::vector<uint8_t> out(size_t(nw) * nh);
  for (uint32_t y = 0; y < nh; ++y) {
    const size_t sy = size_t(y) * h / nh;
    for (uint32_t x = 0; x < nw; ++x) out[size_t(y) * nw + x] = grey[sy * w + size_t(x) * w / nw];
  }
  return out;
}

Result<std::string> run(const std::string& img_text, const std::string& mask_text) {
  if (Status s = onnx_runtime::onnx_runtime_ready()) return Error{*s};
  // Both texts are decoded before the model is looked up, so malformed Base64 is reported as such
  // even when no model is installed.
  auto img_bytes = base64::decode(img_text);
  if (!img_bytes) return Error{"原图 base64 解码失败: " + img_bytes.error()};
  auto mask_bytes = base64::decode(mask_text);
  if (!mask_bytes) return Error{"蒙版 base64 解码失败: " + mask_bytes.error()};
  auto path = model_path();
  if (!path) return Error{kModelMissingText};
  auto picture = platform::decode_picture(*img_bytes);
  if (!picture) return Error{"解码原图失败: " + picture.error()};
  const uint32_t w = picture->width, h = picture->height;
  if (w == 0 || h == 0) return Error{"图片尺寸非法"};
  spdlog::info("[AI擦图] 开始推理 原图={}x{}", w, h);
  auto mask_picture = platform::decode_picture(*mask_bytes);
  if (!mask_picture) return Error{"解码蒙版失败: " + mask_picture.error()};
  std::vector<uint8_t> grey = grey_of(*mask_picture);
  if (mask_picture->width != w || mask_picture->height != h) {
    // A zero side can only reach this branch, since the picture's own sides are known to be
    // nonzero; nearest would otherwise read from an empty buffer.
    if (mask_picture->width == 0 || mask_picture->height == 0) return Error{"解码蒙版失败: 蒙版尺寸为 0"};
    grey = nearest(grey, mask_picture->width, mask_picture->height, w, h);
  }

  const size_t plane = size_t(w) * h, step = picture->has_alpha ? 4 : 3;
  std::vector<uint8_t> image(3 * plane), mask(plane);
  for (size_t i = 0; i < plane; ++i) {
    // Interleaved pixels become three whole planes, and any alpha is skipped. In an 8x4 picture a
    // plane has 32 values, so the green of pixel 5 lands at 32 + 5 = 37.
    for (size_t c = 0; c < 3; ++c) image[c * plane + i] = picture->pixels[i * step + c];
    // The model keeps 255 and repaints 0: the page's white becomes 0.
    mask[i] = grey[i] < 128 ? 255 : 0;
  }

  // Tested before a session is opened, so a processor without AVX2 gets this text instead of
  // reaching the model.
  if (!cpu::has_avx2()) {
    spdlog::warn("[擦图] {}", cpu::NO_AVX2_MESSAGE);
    return Error{cpu::NO_AVX2_MESSAGE};
  }
  const auto t1 = Clock::now();
  auto session = onnx_runtime::open_session(*path);
  if (!session) return Error{session.error()};
  spdlog::debug("[擦图] session 建立 {:.1f}ms 模型={} 尺寸={}x{}", ms_since(t1), path->string(), w, h);
  auto image_tensor = onnx_runtime::tensor_over(onnx_runtime::Element::Uint8, image.data(), image.size(),
                                                {1, 3, int64_t(h), int64_t(w)});
  if (!image_tensor) return Error{"构建 image 张量失败: " + image_tensor.error()};
  auto mask_tensor = onnx_runtime::tensor_over(onnx_runtime::Element::Uint8, mask.data(), mask.size(),
                                               {1, 1, int64_t(h), int64_t(w)});
  if (!mask_tensor) return Error{"构建 mask 张量失败: " + mask_tensor.error()};
  const auto t2 = Clock::now();
  // Names and tensors are paired by position, so the two lists must keep the same order.
  auto outputs = onnx_runtime::run(*session, {"image", "mask"}, {*image_tensor, *mask_tensor});
  if (!outputs) return Error{"推理失败: " + outputs.error()};
  spdlog::debug("[擦图] 推理 {:.1f}ms 输入={}x{}", ms_since(t2), w, h);
  if (outputs->empty()) return Error{"取推理输出失败: 模型没有输出"};
  auto view = onnx_runtime::read_tensor(outputs->front(), onnx_runtime::Element::Uint8);
  if (!view) return Error{"取推理输出失败: " + view.error()};

  // An output that is not 4-D says nothing about its sides and is read as having the picture's
  // size.
  uint64_t out_h = h, out_w = w;
  if (view->shape.size() == 4) {
    // A negative side is turned into 0 first; cast directly to unsigned it would become a huge
    // number.
    out_h = view->shape[2] > 0 ? uint64_t(view->shape[2]) : 0;
    out_w = view->shape[3] > 0 ? uint64_t(view->shape[3]) : 0;
  }
  // An empty side would leave nothing to scale back; the dimensions cannot exceed the values
  // the tensor holds, so the product below does not overflow once both are checked.
  if (out_h == 0 || out_w == 0 || out_h > view->count || out_w > view->count ||
      view->count / out_h / out_w < 3) {
    // The text names the number of values needed: for an empty side that is the picture's own
    // need, for example 3 * 32 = 96 at 8x4.
    const uint64_t expected = (out_h == 0 || out_w == 0) ? 3 * uint64_t(plane) : 3 * out_h * out_w;
    return Error{fmt::format("输出尺寸异常: {} < {}", view->count, expected)};
  }
  const size_t out_plane = size_t(out_h * out_w);
  const auto* values = static_cast<const uint8_t*>(view->data);
  std::vector<uint8_t> rgba(out_plane * 4);
  for (size_t i = 0; i < out_plane; ++i) {
    // The size check above guarantees at least 3 * out_plane values, so the last index read stays
    // inside the tensor.
    for (size_t c = 0; c < 3; ++c) rgba[i * 4 + c] = values[c * out_plane + i];
    rgba[i * 4 + 3] = 255;
  }
  if (out_w != w || out_h != h) rgba = cutout::resize_triangle(rgba, uint32_t(out_w), uint32_t(out_h), 4, w, h);
  auto png = platform::encode_png(std::string_view(reinterpret_cast<const char*>(rgba.data()), rgba.size()), w, h,
                                  platform::PixelLayout::Rgba);
  if (!png) return Error{"编码 PNG 失败: " + png.error()};
  return base64::encode(*png);
}

}  // namespace

std::optional<std::filesystem::path> model_path() { return onnx_runtime::find_resource(kModelRelative); }

Result<std::string> run_inpaint(const std::string& img_base64, const std::string& mask_base64) {
  // Taken from the text before any decoding, so the telemetry has an input size for failed runs
  // too.
  const uint64_t input_px = base64::base64_png_pixels(img_base64);
  const auto t0 = Clock::now();
  spdlog::info("[擦图] 开始：输入 {}px", input_px);
  Result<std::string> result = Error{""};
  try {
    result = run(img_base64, mask_base64);
  } catch (const std::exception& e) {
    result = Error{std::string("擦图任务异常: ") + e.what()};
  }
  if (result) spdlog::info("[擦图] 完成：{:.1f}ms", ms_since(t0));
  else spdlog::warn("[擦图] 失败：{:.1f}ms 原因={}", ms_since(t0), result.error());
  // Placed after the catch so that refusals and exceptions are reported as well as successes.
  telemetry_vps::report_feature_run({"ai_erase", t0, input_px}, result);
  return result;
}

}  // namespace erase
