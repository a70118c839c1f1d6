/*
 * Carries a panic's message across a restart. The panic listener writes it as a JSON object with
 * one key, and the next start reads that file, deletes it and hands the message on as an app_error
 * report. Both sides find the file through panic_note_path and do nothing when the settings folder
 * is unknown.
 */
#include "telemetry_vps/panic_note.h"

#include <chrono>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/utf8.h"
#include "logging/panic.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/reports.h"

namespace telemetry_vps {

using json = nlohmann::json;

namespace {

// Enough for the 300 characters the report keeps, in any script.
constexpr size_t kNoteBytes = 1200;

}  // namespace

std::optional<std::filesystem::path> panic_note_path() {
  auto dir = platform::config_dir();
  if (!dir) return std::nullopt;
  return *dir / ".panic";
}

void keep_panic_note(std::string_view message) {
  if (!app_ready() || !ingest_base_url() || !consent_given()) return;
  const auto path = panic_note_path();
  if (!path) return;
  std::string text = logging::redact_user_dir(utf8::lossy(message));
  if (text.size() > kNoteBytes) text.resize(kNoteBytes);  // a cut character is replaced below
  (void)platform::create_dirs(path->parent_path());
  (void)platform::write_file_atomic(*path, json{{"message", text}}.dump(-1, ' ', false, json::error_handler_t::replace));
}

void install_panic_note() { logging::set_panic_listener(keep_panic_note); }

void queue_panic_note() {
  const auto path = panic_note_path();
  if (!path) return;
  // Escaped quotes and control characters make the JSON longer than its text, so the limit is 4 *
  // 1200 = 4800 bytes.
  auto text = platform::read_file(*path, platform::ReadLimits{4 * kNoteBytes, std::chrono::seconds(2)});
  std::error_code ec;
  // Removed before the content is judged, so an unreadable or malformed note is not met again at
  // every start.
  std::filesystem::remove(*path, ec);
  if (!text) return;
  const json note = json::parse(*text, nullptr, false);
  if (!note.is_object() || !note.contains("message") || !note["message"].is_string()) return;
  report_app_error(true, "panic", "unknown", "runtime", note["message"].get<std::string>());
}

}  // namespace telemetry_vps
