/*
 * Encodes through GLib and decodes strictly: decode checks length and characters itself, lets GLib
 * convert, then encodes the result again and compares it with the input.
 */
#include "common/base64.h"

#include <glib.h>

#include <fmt/format.h>

namespace base64 {
namespace {

bool in_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string encode(std::string_view bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  // GLib allocated the text, so it is released with g_free once copied.
  g_free(text);
  return out;
}

std::string encode_url_unpadded(std::string_view bytes) {
  std::string out = encode(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  return out;
}

Result<std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0) return Error{fmt::format("长度 {} 不是 4 的倍数", text.size())};
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    // "=" is padding only in the last place, or just before a final "=". In "Zg==Zg==" the one at
    // position 2 is therefore refused.
    const bool padding = text[i] == '=' && (i == n - 1 || (i == n - 2 && text[n - 1] == '='));
    if (!in_alphabet(text[i]) && !padding) return Error{fmt::format("位置 {} 的字符非法", i)};
  }
  std::string out(n / 4 * 3 + 3, '\0');  // GLib's documented room
  gint state = 0;
  guint save = 0;
  // Cuts the buffer to the bytes really written: "Zg==" has room for 6 and keeps 1.
  out.resize(g_base64_decode_step(text.data(), n, reinterpret_cast<guchar*>(out.data()), &state, &save));
  // Only the bits before the padding may be unused; they must be zero, so that one text
  // stands for one content.
  if (encode(out) != text) return Error{fmt::format("位置 {} 的填充前有多余的位", n - 4)};
  return out;
}

}  // namespace base64
