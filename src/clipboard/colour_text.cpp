/*
 * Turns text that spells a colour into "#RRGGBB", or into nothing when it doesn't fit. Trimmed
 * text starting with '#' is read as hex digits only; other text loses its rgb prefix and brackets,
 * is split into three pieces, and is read as whole numbers or else as fractions of one. The pieces
 * are views into the caller's text, so nothing is copied until the result is built.
 */
#include "clipboard/colour_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "common/unicode_space.h"

namespace clipboard {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char upper(char c) { return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c; }

// Three digits are doubled one by one, so "1af" gives "#11AAFF"; any length but 3 or 6, zero
// included, is refused.
std::optional<std::string> from_hash(std::string_view h) {
  for (char c : h) {
    if (!is_hex(c)) return std::nullopt;
  }
  std::string out = "#";
  if (h.size() == 3) {
    for (char c : h) out.append(2, upper(c));
    return out;
  }
  if (h.size() == 6) {
    for (char c : h) out += upper(c);
    return out;
  }
  return std::nullopt;
}

// Removes every leading repetition of `prefix`.
std::string_view strip_repeated(std::string_view s, std::string_view prefix) {
  while (s.substr(0, prefix.size()) == prefix) s.remove_prefix(prefix.size());
  return s;
}

// Brackets need not pair up: each end is trimmed on its own.
std::string_view strip_brackets(std::string_view s) {
  auto edge = [](char c) { return c == '(' || c == ')' || c == ' '; };
  while (!s.empty() && edge(s.front())) s.remove_prefix(1);
  while (!s.empty() && edge(s.back())) s.remove_suffix(1);
  return s;
}

// Pieces between Unicode white space and commas; empty ones are dropped.
std::vector<std::string_view> pieces(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    const char32_t c = unicode_space::detail::decode_at(s, i, len);
    if (c == U',' || unicode_space::is_white_space(c)) {
      // Adjacent separators, as in "1, 2", leave start equal to i, so no empty piece is stored.
      if (i > start) out.push_back(s.substr(start, i - start));
      start = i + len;
    }
    i += len;
  }
  if (start < s.size()) out.push_back(s.substr(start));
  return out;
}

std::optional<uint32_t> parse_u32(std::string_view s) {
  // from_chars accepts no leading plus, so it is dropped here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end check refuses trailing text, so "1.0" is no whole number; overflow arrives through ec.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as people write one ("1", "1.", ".5", "1e-1", "+0.5"), or inf/nan words.
std::optional<double> parse_f64(std::string_view s) {
  std::string_view body = s;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  if (body.empty()) return std::nullopt;
  // from_chars also reads hexadecimal floats with the right flags; only plain forms count.
  if (body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) return std::nullopt;
  if (!is_digit(body.front()) && body.front() != '.') {
    std::string word;
    for (char c : body) word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // This also stops a second sign, as in "+-1", which from_chars would otherwise accept.
    if (word != "inf" && word != "infinity" && word != "nan") return std::nullopt;
  }
  double v = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return s.front() == '-' ? -v : v;
}

std::string hex_of(const std::array<uint32_t, 3>& rgb) { return fmt::format("#{:02X}{:02X}{:02X}", rgb[0], rgb[1], rgb[2]); }

std::optional<std::string> from_components(std::string_view s) {
  // The longer prefix goes first; stripping "rgb" from "rgba(" would leave an "a" behind.
  s = strip_repeated(s, "rgba");
  s = strip_repeated(s, "rgb");
  s = strip_repeated(s, "RGBA");
  s = strip_repeated(s, "RGB");
  auto parts = pieces(strip_brackets(s));
  if (parts.size() != 3) return std::nullopt;

  std::array<uint32_t, 3> whole{};
  bool all_whole = true;
  for (std::size_t i = 0; i < 3; ++i) {
    auto v = parse_u32(parts[i]);
    if (!v) {
      all_whole = false;
      break;
    }
    whole[i] = *v;
  }
  // One piece that isn't whole switches all three to fractions: "1 1 1" gives "#010101", but "1.0
  // 1 1" gives "#FFFFFF".
  if (all_whole) {
    for (uint32_t v : whole) {
      // hex_of pads to two digits but doesn't cut, so a larger value would lengthen the result.
      if (v > 255) return std::nullopt;
    }
    return hex_of(whole);
  }

  std::array<uint32_t, 3> scaled{};
  for (std::size_t i = 0; i < 3; ++i) {
    auto v = parse_f64(parts[i]);
    // NaN fails both range comparisons and needs its own test; infinity is caught by the upper
    // bound.
    if (!v || std::isnan(*v) || *v < 0.0 || *v > 1.0) return std::nullopt;
    // For example, 0.5 becomes 127.5, rounds to 128 and prints as 80.
    const double r = std::round(*v * 255.0);  // halves away from zero
    scaled[i] = static_cast<uint32_t>(std::clamp(r, 0.0, 255.0));
  }
  return hex_of(scaled);
}

}  // namespace

std::optional<std::string> colour_of_text(std::string_view text) {
  std::string_view s = unicode_space::trim(text);
  if (!s.empty() && s.front() == '#') return from_hash(unicode_space::trim(s.substr(1)));
  return from_components(s);
}

}  // namespace clipboard
