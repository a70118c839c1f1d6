#pragma once
// The desktop's own colour preference, for the pages: WebKitGTK does not hand a dark desktop
// on to a page's prefers-color-scheme, so the pages ask the native side and hear of changes.
#include <string>
#include <string_view>

#include "common/result.h"

namespace appearance {

// The event every page gets, with the new mode, when the desktop's preference turns.
inline constexpr std::string_view kSystemThemeChanged = "system-theme-changed";

// "dark" or "light"; a desktop that says nothing is light. Any thread.
std::string desktop_theme_mode();

// Main thread, once: from now on emits kSystemThemeChanged to every page each time the mode
// differs from the last one told (the desktop also announces changes of unrelated interface
// settings). The error text says why changes cannot be followed.
Status follow_desktop_theme();

}  // namespace appearance
