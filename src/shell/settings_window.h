#pragma once
// The settings window ("settings", page "settings.html"): made once, hidden rather than
// closed, reopened where the user left it while that place is still on a monitor.
#include "common/result.h"

namespace shell {

// On the main thread. Makes the window hidden, or checks the one that exists; never shows it.
// "创建设置窗口失败: {}" when it cannot be made.
Status create_settings_window();

// Any thread: makes or reuses the window, gives it its title in the UI language, shows,
// restores and focuses it.
Status show_settings_window();

// Any thread: gives the window's frame the dark or light look of the UI theme; nothing
// when the window does not exist.
void refresh_settings_title_bar();

// The warm-up: the window is made hidden once the program has been idle for a while.
void start_settings_window_warmup();

}  // namespace shell
