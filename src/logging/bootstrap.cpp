/*
 * Appends start-up lines to a file whose path is worked out once and then kept in a static buffer.
 * The ordinary writer settles the path and refreshes the local time offset on each call; the
 * signal-safe one does neither and relies on what earlier calls left behind. Both end in the same
 * append routine, which uses plain system calls and no heap.
 */
#include "logging/bootstrap.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "logging/safe_text.h"
#include "platform/folders.h"

namespace logging {
namespace {

// Write-once: settled by the first line and kept for the whole process.
char g_path[PATH_MAX];
// Set only after `g_path` is complete, so whoever reads true may read the path without a lock,
// even in a crash handler.
std::atomic<bool> g_ready{false};
std::once_flag g_once;

void settle() {
  std::call_once(g_once, [] {
    auto dir = platform::private_temp_dir();
    // Returning here still uses up the once flag: the folder is not tried again and later lines
    // are dropped.
    if (!dir) return;
    std::string p = (*dir / "bootstrap.log").string();
    if (p.size() >= sizeof g_path) return;
    std::memcpy(g_path, p.c_str(), p.size() + 1);
    g_ready.store(true);
  });
}

void append_line(const char* data, size_t size) {
  if (!g_ready.load()) return;
  struct stat st {};
  // The size is checked before writing, so the file can exceed the cap by the line that crosses
  // it.
  if (stat(g_path, &st) == 0 && static_cast<uint64_t>(st.st_size) > kBootstrapCapBytes) unlink(g_path);
  int fd = open(g_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // `write` may take only part of the data; the loop sends the rest.
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) break;
    data += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace

std::filesystem::path bootstrap_path() {
  settle();
  return g_ready.load() ? std::filesystem::path(g_path) : std::filesystem::path();
}

void bootstrap_log(std::string_view message) {
  settle();
  refresh_local_offset();
  char stamp[32];
  SafeText head(stamp, sizeof stamp);
  add_clock_millis(head, local_now_signal_safe());
  std::string line;
  line.reserve(head.size() + 8 + message.size() + 1);
  line.append(head.view()).append(" [boot] ").append(message).append("\n");
  append_line(line.data(), line.size());
}

void bootstrap_log_signal_safe(const char* message) {
  char buf[1024];
  SafeText line(buf, sizeof buf - 1);
  add_clock_millis(line, local_now_signal_safe());
  line.add(" [boot] ").add(message);
  // The line feed always fits: the text was given one byte less room.
  size_t n = line.size();
  buf[n++] = '\n';
  append_line(buf, n);
}

}  // namespace logging
