#pragma once
// The program's own notifications: the rich notification with buttons and its plain
// fallback, the brand logo, and the two notices of the first start (the tray's running hint
// and the welcome card).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "i18n/language.h"
#include "platform/notifications.h"

namespace notify {

struct RichToast {
  std::string title;
  std::string body;
  bool logo = true;         // the brand logo
  std::string picture_png;  // a large picture shown in place of the logo; empty for none
  std::vector<platform::NotificationButton> buttons;
  // On the main thread with the clicked button's action id, or the empty text for a click
  // on the notification itself.
  std::function<void(const std::string& action_id)> on_action;
};

// How a notification reaches the desktop; tests put a recorder in its place.
using Shower = std::function<Status(const platform::Notification&)>;
void set_shower(Shower shower);  // an empty one restores the desktop's service

// Prepares the notifications once at start-up, on the main thread: connects to the service
// so that clicks arrive on the main loop, and puts the brand logo in place.
void ensure_toast_identity();

// "brand/notify-logo.png" under the config folder when it exists; never writes.
std::optional<std::filesystem::path> brand_logo_path();

// Shows the rich notification; "显示富文本通知失败: {}" when the service refuses it.
Status show_rich(const RichToast& toast);
// Title and body only.
Status show_plain(const std::string& title, const std::string& body);

// Thread bodies of the start-up hook (the caller waits the delay first): each shows its
// notice once per profile and stores its flag before showing.
void tray_hint(const std::string& title, const std::string& body);
void welcome_card();

// The welcome card's clicks: "welcome-later" does nothing, anything else opens the settings
// window on its about pane.
void on_welcome_action(const std::string& action_id);

}  // namespace notify
