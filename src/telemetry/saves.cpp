/*
 * Sorts the destination of a saved screenshot or recording into a coarse folder kind and reports
 * it. track_save looks up the user's folders on each call, classifies the destination, adds a
 * screenshot to the counts in the shared ingest state and then sends an analytics event. The event
 * carries the folder kind, not the path itself.
 */
#include "telemetry/saves.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/folders.h"
#include "telemetry/analytics.h"
#include "telemetry_vps/ingest_state.h"

namespace telemetry {
namespace {

// Folds ASCII letters only; the bytes of other characters stay as they are, so a multi-byte
// character is not altered.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The last character stays, so a root "/" does not become empty.
std::string without_trailing_separators(std::string s) {
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

}  // namespace

SaveFolders user_save_folders() {
  using platform::UserFolder;
  std::error_code ec;
  return SaveFolders{platform::user_folder(UserFolder::Desktop),   platform::user_folder(UserFolder::Videos),
                     platform::user_folder(UserFolder::Pictures),  platform::user_folder(UserFolder::Documents),
                     platform::user_folder(UserFolder::Downloads), std::filesystem::temp_directory_path(ec)};
}

std::string classify_save_dir(const std::string& dest_path, const SaveFolders& f) {
  const std::filesystem::path dest(dest_path);
  // A bare "a.png" has no parent and is compared as a whole.
  const std::filesystem::path parent = dest.has_parent_path() ? dest.parent_path() : dest;
  const std::string folder = without_trailing_separators(lower(parent.string()));
  const std::pair<const char*, const std::filesystem::path*> named[] = {
      {"desktop", &f.desktop}, {"videos", &f.videos}, {"pictures", &f.pictures},
      {"documents", &f.documents}, {"downloads", &f.downloads}};
  for (const auto& [name, path] : named) {
    if (!path->empty() && folder == without_trailing_separators(lower(path->string()))) return name;
  }
  const std::string temp = without_trailing_separators(lower(f.temp.string()));
  // The added "/" keeps /tmpfiles from matching /tmp, while /tmp/x/y still matches at its start.
  if (!temp.empty() && (folder == temp || folder.rfind(temp + "/", 0) == 0)) return "temp";
  return "custom";
}

void track_save(const std::string& dest_path, const std::string& ext, bool customized, const std::string& kind) {
  const std::string dir_kind = classify_save_dir(dest_path, user_save_folders());
  const bool screenshot = kind == "screenshot";
  if (screenshot) {
    // The state lock ends with this block, before the event is sent.
    if (auto st = telemetry_vps::try_lock_state("track_save")) {
      telemetry_vps::saturating_inc((*st)->saved_count);
      auto& kinds = (*st)->save_dir_kinds;
      if (std::find(kinds.begin(), kinds.end(), dir_kind) == kinds.end()) kinds.push_back(dir_kind);
    }
  }
  analytics::send_event(screenshot ? "screenshot_saved" : "recording_saved",
                        nlohmann::json{{"save_dir_kind", dir_kind}, {"filename_customized", customized}, {"format", ext}});
}

}  // namespace telemetry
