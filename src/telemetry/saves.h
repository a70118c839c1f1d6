#pragma once
// What the pages report after saving a screenshot or a recording.
#include <filesystem>
#include <string>

namespace telemetry {

// The folders a destination is told against.
struct SaveFolders {
  std::filesystem::path desktop, videos, pictures, documents, downloads, temp;
};
SaveFolders user_save_folders();

// "desktop", "videos", "pictures", "documents", "downloads" (the file lies directly in that
// folder), "temp" (in the temporary folder or below it) or "custom".
std::string classify_save_dir(const std::string& dest_path, const SaveFolders& folders);

// Counts a saved screenshot for the summary and sends "screenshot_saved" or "recording_saved".
void track_save(const std::string& dest_path, const std::string& ext, bool customized, const std::string& kind);

}  // namespace telemetry
