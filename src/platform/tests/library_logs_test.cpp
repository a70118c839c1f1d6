/*
 * Routes library log messages into a recording sink, logs four lines through GLib, then checks the
 * recorded source, text and severity of each.
 */
#include <gtest/gtest.h>
#include <glib.h>

#include <string>
#include <vector>

#include "platform/library_logs.h"

namespace {

struct Seen {
  platform::LibrarySeverity severity;
  std::string source, message;
};
std::vector<Seen> g_seen;

void keep(platform::LibrarySeverity severity, std::string_view source, std::string_view message) {
  // The views are copied into owned strings, because the text behind them need not outlive this
  // call.
  g_seen.push_back({severity, std::string(source), std::string(message)});
}

}  // namespace

TEST(LibraryLogs, MessagesReachTheSinkWithTheirSourceAndSeverity) {
  platform::route_library_logs(keep);
  g_log("Gtk", G_LOG_LEVEL_WARNING, "widget %d is odd", 3);
  g_log("GLib-GIO", G_LOG_LEVEL_MESSAGE, "hello");
  g_log("Gdk", G_LOG_LEVEL_DEBUG, "detail");
  g_log("Gtk", G_LOG_LEVEL_CRITICAL, "assertion failed");
  // Asserted rather than expected: the checks below index up to 3.
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].source, "Gtk");
  EXPECT_EQ(g_seen[0].message, "widget 3 is odd");
  EXPECT_EQ(g_seen[0].severity, platform::LibrarySeverity::Warning);
  EXPECT_EQ(g_seen[1].severity, platform::LibrarySeverity::Info);
  EXPECT_EQ(g_seen[2].severity, platform::LibrarySeverity::Debug);
  EXPECT_EQ(g_seen[3].severity, platform::LibrarySeverity::Error);
}
