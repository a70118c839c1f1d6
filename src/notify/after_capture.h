#pragma once
// The notification after a capture copied in the "notify" done mode, whose button opens the
// picture in the editor; and the card of our own ("notify-guide") that takes its place
// where the desktop's notifications cannot carry that button.
#include <optional>
#include <string>

#include "common/geometry.h"
#include "common/result.h"
#include "platform/notifications.h"

namespace notify {

struct CaptureNotice {
  std::string path;  // the pending capture (PNG) the editor opens
  std::string title;
  std::string body;
  std::string button;
};

// The card stands in when no notification service runs or when it shows no buttons.
bool needs_guide_card(const std::optional<platform::NotificationService>& service);

// The card's top-left corner: the bottom right of `work_area` less a margin, never past its
// left or top edge. Sizes scale with the window's factor (1 when unknown).
geometry::Point guide_card_origin(const geometry::Rect& work_area, int scale);

// Moves the notify-guide window to the bottom right of the pointer's monitor; a failure
// leaves it where it is.
void place_bottom_right();

// The command's work: the notification with the editor button, or the card.
void notify_edit_capture(const CaptureNotice& notice);

// Opens the picture in the editor; its failure is logged and told in a notification.
void open_capture_in_editor(const std::string& path);

// "打开系统通知设置页失败: {}" when no settings program could be started.
Status open_notification_settings();

}  // namespace notify
