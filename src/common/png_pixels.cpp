/*
 * Reads a PNG's declared size from the start of its Base64 text, without decoding the rest.
 */
#include "common/png_pixels.h"

#include "common/base64.h"

namespace base64 {

uint64_t base64_png_pixels(std::string_view text) {
  static constexpr unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  // 32 characters give exactly 24 bytes: the signature, the first chunk's length and type, then
  // width at 16 and height at 20, both big-endian.
  auto head = decode(text.substr(0, 32));
  if (!head || head->size() < 24) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(head->data());
  for (size_t i = 0; i < 8; ++i) {
    if (b[i] != kSignature[i]) return 0;
  }
  auto be32 = [b](size_t at) { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; };
  // Widened first, so the product of two 32-bit sides cannot wrap.
  return uint64_t(be32(16)) * be32(20);
}

}  // namespace base64
