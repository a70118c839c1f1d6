#pragma once
// Desktop notifications ("toasts"): a title and a body, with the program's logo when given.
#include <string>

#include "common/result.h"

namespace platform {

struct Notification {
  std::string title;
  std::string body;
  std::string logo_png;  // PNG bytes of the picture shown with it; empty for none
  std::string sound_name;  // a sound of the desktop's sound theme to play with it; empty for none
};

// Hands the notification to the desktop's notification service and returns once it has
// been accepted (bounded by the bus's call time limit). The error text names the failure.
// Any thread.
Status show_notification(const Notification& notification);

}  // namespace platform
