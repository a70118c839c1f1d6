#pragma once
// Desktop notifications ("toasts"): a title and a body, with the program's logo when given,
// and buttons where the desktop's notification service offers them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace platform {

struct NotificationButton {
  std::string label;
  std::string action_id;
};

struct Notification {
  std::string title;
  std::string body;
  std::string logo_png;  // PNG bytes of the picture shown with it; empty for none
  std::string sound_name;  // a sound of the desktop's sound theme to play with it; empty for none
  std::vector<NotificationButton> buttons;
  // Called on the main thread with the clicked button's action id, or with the empty text
  // for a click on the notification itself. Without it, clicks do nothing.
  std::function<void(const std::string& action_id)> on_action;
};

// What the running notification service offers; nothing when no service answers.
struct NotificationService {
  bool actions = false;      // shows buttons and reports clicks
  bool body_images = false;  // shows a picture inside the body
};
std::optional<NotificationService> notification_service();

// Connects to the notification service from the main thread, so that clicks are delivered
// to the main loop. Call once on the main thread before the first notification.
void prepare_notifications();

// Hands the notification to the desktop's notification service and returns once it has
// been accepted (bounded by the bus's call time limit). The error text names the failure.
// Any thread.
Status show_notification(const Notification& notification);

}  // namespace platform

namespace platform {

// Starts the desktop's notification settings (GNOME's or Xfce's panel), not waiting for it.
// The error text says why none could be started.
Status open_notification_settings();

}  // namespace platform
