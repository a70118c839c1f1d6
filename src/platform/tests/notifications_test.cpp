// Notifications reach the session's notification server with their texts and logo.
#include "platform/notifications.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "fake_desktop.h"

namespace platform {
namespace {

using testing_desktop::FakeDesktop;

Notification note(std::string title, std::string body, std::string logo = "") {
  Notification n;
  n.title = std::move(title);
  n.body = std::move(body);
  n.logo_png = std::move(logo);
  return n;
}

// The notification library follows a server that replaced another through the main
// context, as the program's event loop does.
void follow_the_bus() {
  for (int i = 0; i < 50; ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
}

// 1 x 1 transparent PNG.
const unsigned char kPngBytes[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00,
    0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00,
    0x01, 0x7a, 0x5e, 0xab, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const std::string kPng(reinterpret_cast<const char*>(kPngBytes), sizeof kPngBytes);

TEST(Notifications, TitleBodyAndLogoArrive) {
  FakeDesktop::Options o;
  o.watcher = false;
  FakeDesktop desktop(o);
  ASSERT_TRUE(desktop.start());
  ASSERT_EQ(show_notification(note("Failed to register shortcut", "Paste: F3\nMay be in use by another app", kPng)), kOk);
  ASSERT_EQ(show_notification(note("Plain", "<b>&")), kOk);
  auto notes = desktop.notifications();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].summary, "Failed to register shortcut");
  EXPECT_EQ(notes[0].body, "Paste: F3\nMay be in use by another app");
  EXPECT_TRUE(notes[0].has_image);
  EXPECT_EQ(notes[1].body, "<b>&");  // no markup claimed: the text goes as it is
  EXPECT_FALSE(notes[1].has_image);
}

TEST(Notifications, MarkupServersGetTheTextEscaped) {
  FakeDesktop::Options o;
  o.watcher = false;
  o.markup = true;
  FakeDesktop desktop(o);
  ASSERT_TRUE(desktop.start());
  follow_the_bus();
  ASSERT_EQ(show_notification(note("t", "Ctrl+<: a&b")), kOk);
  ASSERT_EQ(desktop.notifications().size(), 1u);
  EXPECT_EQ(desktop.notifications()[0].body, "Ctrl+&lt;: a&amp;b");
}

TEST(Notifications, NoServerIsAnError) {
  // No fake desktop on this bus: nothing owns the name, and none can be activated.
  EXPECT_TRUE(show_notification(note("t", "b")).has_value());
}

}  // namespace
}  // namespace platform
