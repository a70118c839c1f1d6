/*
 * Works out where the logs go and keeps the answer in two forms: a path under a mutex for ordinary
 * callers, and plain character arrays for a crash handler, which can neither lock nor allocate.
 * Each array is filled at most once and then published by its atomic flag, so a reader that sees
 * the flag set finds complete text.
 */
#include "logging/log_dir.h"

#include <limits.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "platform/fs.h"

namespace fs = std::filesystem;

namespace logging {
namespace {

std::mutex g_mu;
std::optional<fs::path> g_remembered;
// Copies of the folder as plain text for the crash path: the remembered folder, and the
// one resolved ahead of time for a crash before logging exists.
char g_remembered_text[PATH_MAX];
char g_prepared_text[PATH_MAX];
std::atomic<bool> g_remembered_ready{false};
std::atomic<bool> g_prepared_ready{false};

void copy_text(char* dst, const fs::path& p, std::atomic<bool>& ready) {
  const std::string& s = p.native();
  // A path too long for the array leaves the flag unset, so `log_dir_signal_safe` falls through to
  // its next choice.
  if (s.size() >= PATH_MAX) return;
  std::memcpy(dst, s.c_str(), s.size() + 1);
  ready.store(true);
}

}  // namespace

fs::path resolve_log_dir() {
  std::optional<fs::path> first;
  if (auto data = platform::data_dir()) {
    first = *data / "logs";
    if (!platform::create_dirs(*first)) return *first;
  }
  if (auto tmp = platform::private_temp_dir()) {
    fs::path fallback = *tmp / "logs";
    platform::create_dirs(fallback);
    return fallback;
  }
  // Without a temporary folder the data folder's path is answered even though creating it failed;
  // with neither, a path relative to the working directory.
  return first ? *first : fs::path("logs");
}

fs::path log_dir() {
  {
    std::lock_guard lock(g_mu);
    if (g_remembered) return *g_remembered;
  }
  return resolve_log_dir();
}

void remember_log_dir(const fs::path& folder) {
  std::lock_guard lock(g_mu);
  if (g_remembered) return;
  g_remembered = folder;
  copy_text(g_remembered_text, folder, g_remembered_ready);
}

void prepare_crash_log_dir() {
  // Resolved before taking the lock, since this touches the file system.
  fs::path dir = resolve_log_dir();
  std::lock_guard lock(g_mu);
  if (!g_prepared_ready.load()) copy_text(g_prepared_text, dir, g_prepared_ready);
}

const char* log_dir_signal_safe() {
  if (g_remembered_ready.load()) return g_remembered_text;
  if (g_prepared_ready.load()) return g_prepared_text;
  return nullptr;
}

bool is_app_log_file(std::string_view name) {
  if (name.size() < 8) return false;
  if (name.starts_with("vantrix_") || name.starts_with("corvexa_")) return true;
  if (name.starts_with("vantrix.log") || name.starts_with("corvexa.log")) return true;
  return name.starts_with("crash_vantrix_");
}

}  // namespace logging
