/*
 * Reduces preference values to what may be stored: unknown names fall back to a fixed choice, the
 * font size is clamped, and the font family is trimmed. Trimming walks the UTF-8 text from both
 * ends, one encoded character at a time, so that wide blanks are removed whole.
 */
#include "i18n/preferences.h"

#include <algorithm>
#include <array>

#include "i18n/language.h"

namespace i18n {
namespace {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point of a well-formed UTF-8 sequence; malformed input never counts as
// white space, so it is simply kept.
char32_t decode(std::string_view seq) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(seq[i]); };
  switch (seq.size()) {
    // Each case joins the payload bits of the lead and continuation bytes. The ideographic space
    // E3 80 80 gives 3 << 12, which is 0x3000.
    case 1: return b(0);
    case 2: return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    case 3: return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    // No white space in the list above needs four bytes, so one non-space value serves for longer
    // sequences.
    default: return 0xFFFD;
  }
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t lead_length(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x80) return 1;
  if ((u & 0xE0) == 0xC0) return 2;
  if ((u & 0xF0) == 0xE0) return 3;
  if ((u & 0xF8) == 0xF0) return 4;
  // A stray continuation byte still counts as one, so a caller always moves forward.
  return 1;
}

}  // namespace

std::string normalize_language(std::string_view lang) {
  return language_from_code(lang) ? std::string(lang) : std::string("system");
}

std::string normalize_ui_theme(std::string_view theme) {
  return (theme == "dark" || theme == "light") ? std::string(theme) : std::string("system");
}

std::string normalize_tray_icon_theme(std::string_view theme) {
  static constexpr std::array<std::string_view, 10> kKept = {"03", "04", "05", "06", "07",
                                                             "08", "09", "10", "auto", "default"};
  // Matches the whole text: "03" is kept, while "3" becomes "default".
  return std::find(kKept.begin(), kKept.end(), theme) != kKept.end() ? std::string(theme)
                                                                      : std::string("default");
}

std::string normalize_ui_font_family(std::string_view family) {
  std::size_t begin = 0;
  while (begin < family.size()) {
    // Limits the step to what is left when the last sequence is cut short.
    const std::size_t len = std::min(lead_length(family[begin]), family.size() - begin);
    if (!is_unicode_space(decode(family.substr(begin, len)))) break;
    begin += len;
  }
  std::size_t end = family.size();
  while (end > begin) {
    // Steps back over continuation bytes to the lead byte, but not past begin, so the whole last
    // character is tested.
    std::size_t start = end - 1;
    while (start > begin && is_continuation(family[start])) --start;
    if (!is_unicode_space(decode(family.substr(start, end - start)))) break;
    end = start;
  }
  // Empty or all-blank input leaves nothing between the two ends and takes the default family.
  if (begin == end) return std::string(kDefaultUiFontFamily);
  return std::string(family.substr(begin, end - begin));
}

std::uint32_t clamp_ui_font_size(std::uint32_t size) {
  return std::clamp(size, kMinUiFontSize, kMaxUiFontSize);
}

}  // namespace i18n
