/*
 * Passes GLib's structured log records to one sink, through a writer that reduces each to
 * severity, source and text.
 */
#include <glib.h>

#include <atomic>
#include <mutex>

#include "platform/library_logs.h"

namespace platform {
namespace {

std::atomic<LibraryLogSink> g_sink{nullptr};

GLogWriterOutput write_to_sink(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer) {
  LibraryLogSink sink = g_sink.load();
  if (!sink) return G_LOG_WRITER_UNHANDLED;
  std::string_view source = "glib", message;
  for (gsize i = 0; i < n_fields; ++i) {
    std::string_view key = fields[i].key;
    // GLib gives nul-terminated strings a length of -1.
    if (fields[i].length >= 0) continue;  // binary field; ours are texts
    const char* value = static_cast<const char*>(fields[i].value);
    if (!value) continue;
    if (key == "MESSAGE") message = value;
    else if (key == "GLIB_DOMAIN") source = value;
  }
  LibrarySeverity severity = LibrarySeverity::Debug;
  // The level is a bit mask that may carry extra flags such as fatal, hence bit tests, gravest
  // first.
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) severity = LibrarySeverity::Error;
  else if (level & G_LOG_LEVEL_WARNING) severity = LibrarySeverity::Warning;
  else if (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) severity = LibrarySeverity::Info;
  sink(severity, source, message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void route_library_logs(LibraryLogSink sink) {
  static std::once_flag once;
  // GLib lets a program set its writer only once, so later calls change nothing, even with another
  // sink.
  std::call_once(once, [sink] {
    g_sink.store(sink);
    g_log_set_writer_func(write_to_sink, nullptr, nullptr);
  });
}

}  // namespace platform
