#pragma once
// Trimming by the Unicode White_Space property, for texts people type (hot keys and the
// like), where a no-break or ideographic space counts as a space too.
#include <cstdint>
#include <string_view>

namespace unicode_space {

inline bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace detail {

// The code point starting at `i` and its length; a malformed byte counts as one non-space.
inline char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (i + len > s.size()) {
    len = 1;
    return 0xFFFD;
  }
  if (len == 1) return b < 0x80 ? b : 0xFFFD;
  char32_t c = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

}  // namespace detail

inline std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t len = 0;
    if (!is_white_space(detail::decode_at(s, begin, len))) break;
    begin += len;
  }
  std::size_t end = begin;  // one past the last code point that is not white space
  for (std::size_t i = begin; i < s.size();) {
    std::size_t len = 0;
    const bool space = is_white_space(detail::decode_at(s, i, len));
    i += len;
    if (!space) end = i;
  }
  return s.substr(begin, end - begin);
}

inline bool is_blank(std::string_view s) { return trim(s).empty(); }

}  // namespace unicode_space
