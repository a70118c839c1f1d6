#pragma once
// The baseline: the desktop as it was before presentation mode first changed it, kept in
// "desktop-baseline.json" so that one call puts it back, also after a restart or a crash.
// The file is the state: present and readable means a baseline is held.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/desktop_settings.h"

namespace desktop {

// The desktop's own values of every part this desktop supports, written back unchanged.
struct Baseline {
  platform::SavedValues theme;
  platform::SavedValues wallpaper;
  platform::SavedValues icons;
  std::optional<platform::SavedValues> taskbar_autohide;  // absent: the panel is left alone
  bool operator==(const Baseline&) const = default;
};

inline constexpr const char* kBaselineFile = "desktop-baseline.json";
inline constexpr const char* kNoBaselineText = "没有可还原的基线（尚未改动过）";

// Two spaces per level, the keys in the record's order, an absent part as null.
std::string encode_baseline(const Baseline& b);
// Keys in any order; the three first are required, `taskbar_autohide` may be missing or
// null; other keys are ignored. A repeated key, a value of the wrong kind or text that is
// not JSON gives nothing.
std::optional<Baseline> decode_baseline(const std::string& text);

// The file's path; creates the settings folder when missing.
Result<std::filesystem::path> baseline_path();

std::optional<Baseline> read_baseline();

// Takes the baseline from `desktop` only when none is held: an existing one is never
// replaced, so the file always holds the state from before the first change. The file is
// replaced atomically, so a crash leaves the old file or the whole new one.
Status capture_baseline(platform::DesktopSettings& desktop);

// Puts the parts back in the order theme, wallpaper, icons, panel, then deletes the file.
// A failing part ends the restore and keeps the file, so that it can be tried again.
Status restore_baseline(platform::DesktopSettings& desktop);

}  // namespace desktop
