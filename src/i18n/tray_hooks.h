#pragma once
// The tray lives in its own area; it installs these so that a language or icon-theme
// change reaches it at once. Until it does, the calls do nothing.
#include <functional>

namespace i18n {

struct TrayHooks {
  std::function<void()> refresh_texts;     // menu texts, tooltip, settings window title
  std::function<void()> apply_icon_theme;  // reads the stored icon theme and sets the icon
};

void set_tray_hooks(TrayHooks hooks);

void refresh_tray_texts();
void apply_tray_icon_theme();

}  // namespace i18n
