/*
 * Both RGB conversions share one loop that reads four bytes and writes three per pixel. opaque_rgb
 * relies on the flag it is given and does not scan the alpha bytes itself, so the caller settles
 * that first, as has_transparency does.
 */
#include "clipboard/picture.h"

namespace clipboard {
namespace {

template <class Pixel>
std::string to_rgb(std::string_view rgba, Pixel pixel) {
  // Integer division leaves out a trailing partial pixel, so the loop stays inside the input: 10
  // bytes give 2 pixels and 6 output bytes.
  const size_t count = rgba.size() / 4;
  std::string out(count * 3, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  const auto* src = reinterpret_cast<const unsigned char*>(rgba.data());
  for (size_t i = 0; i < count; ++i, src += 4, dst += 3) pixel(src, dst);
  return out;
}

}  // namespace

bool has_transparency(std::string_view rgba) {
  for (size_t i = 3; i < rgba.size(); i += 4) {
    if (static_cast<unsigned char>(rgba[i]) != 255) return true;
  }
  return false;
}

std::string compose_on_white(std::string_view rgba) {
  return to_rgb(rgba, [](const unsigned char* s, unsigned char* d) {
    const unsigned a = s[3];
    // The sum is at most 255 × 255, so the quotient fits a byte. Channel 200 at alpha 64: (12800 +
    // 48705) / 255 = 241, truncated.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<unsigned char>((s[c] * a + 255 * (255 - a)) / 255);
  });
}

std::string drop_alpha(std::string_view rgba) {
  return to_rgb(rgba, [](const unsigned char* s, unsigned char* d) { d[0] = s[0], d[1] = s[1], d[2] = s[2]; });
}

std::string opaque_rgb(std::string_view rgba, bool has_transparency) {
  return has_transparency ? compose_on_white(rgba) : drop_alpha(rgba);
}

}  // namespace clipboard
