// WebP encoding by libwebp.
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/webp_encode.h"

namespace platform {

Result<std::string> encode_webp(std::string_view rgba, uint32_t width, uint32_t height, float quality) {
  const uint64_t stride = uint64_t{width} * 4;
  if (width == 0 || height == 0 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) {
    return Error{"图片尺寸无效"};
  }
  // A longer buffer is accepted and its tail ignored. The 64-bit stride keeps the product from
  // wrapping.
  if (rgba.size() < stride * height) return Error{"像素数据不足"};
  // NaN and infinities become 92, since clamp would let NaN through; finite values are pulled into
  // range, so 150 becomes 100.
  const float q = std::isfinite(quality) ? std::clamp(quality, 0.0f, 100.0f) : 92.0f;
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeRGBA(reinterpret_cast<const uint8_t*>(rgba.data()), static_cast<int>(width),
                                     static_cast<int>(height), static_cast<int>(stride), q, &out);
  if (size == 0 || !out) {
    WebPFree(out);
    return Error{"WebP 编码失败"};
  }
  // Copied into the string first, because the buffer belongs to libwebp and is released next.
  std::string file(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return file;
}

}  // namespace platform
