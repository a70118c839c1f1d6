/*
 * Maps whatever a page sends to a value that may be stored, falling back to a default or the
 * nearest limit instead of reporting an error.
 */
#include "appearance/preferences.h"

#include <algorithm>
#include <array>

#include "common/unicode_space.h"

namespace appearance {

std::string normalize_ui_theme(std::string_view theme) {
  return (theme == "dark" || theme == "light") ? std::string(theme) : std::string("system");
}

std::string normalize_tray_icon_theme(std::string_view theme) {
  // Matching is exact, so "7" and "Auto" both become "default".
  static constexpr std::array<std::string_view, 10> kKept = {"03", "04", "05", "06", "07",
                                                             "08", "09", "10", "auto", "default"};
  return std::find(kKept.begin(), kKept.end(), theme) != kKept.end() ? std::string(theme)
                                                                      : std::string("default");
}

std::string normalize_ui_font_family(std::string_view family) {
  // trimmed is a view into family, so it is copied into a string before returning.
  const std::string_view trimmed = unicode_space::trim(family);
  return std::string(trimmed.empty() ? kDefaultUiFontFamily : trimmed);
}

std::uint32_t clamp_ui_font_size(std::uint32_t size) {
  return std::clamp(size, kMinUiFontSize, kMaxUiFontSize);
}

}  // namespace appearance
