#pragma once
// What the appearance setters store for any text a page sends.
#include <cstdint>
#include <string>
#include <string_view>

namespace appearance {

inline constexpr std::string_view kDefaultUiFontFamily = "Microsoft YaHei";
inline constexpr std::uint32_t kMinUiFontSize = 10;
inline constexpr std::uint32_t kMaxUiFontSize = 24;

// "dark", "light" or "system"; anything else is "system".
std::string normalize_ui_theme(std::string_view theme);

// "default", "auto" or a colour id "03".."10"; anything else is "default".
std::string normalize_tray_icon_theme(std::string_view theme);

// The family without surrounding Unicode white space; the default family when nothing is left.
std::string normalize_ui_font_family(std::string_view family);

// Clamped to 10..24 pixels.
std::uint32_t clamp_ui_font_size(std::uint32_t size);

}  // namespace appearance
