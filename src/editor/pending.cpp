/*
 * Saves a screenshot as a new file under a time-based name and then clears out old files of the
 * same name pattern. The one-argument save picks the private temporary folder and the present time
 * and hands over to the three-argument one. Writing comes before clearing, so a failed save
 * deletes nothing.
 */
#include "editor/pending.h"

#include <system_error>

#include <spdlog/spdlog.h>

#include "platform/folders.h"
#include "platform/fs.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

void remove_old_pending(const fs::path& folder, fs::file_time_type cutoff) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const auto& entry : it) {
    // The folder may hold other files, so the name decides first; only then are type and age
    // looked at.
    if (!is_pending_file_name(entry.path().filename().string())) continue;
    std::error_code type_ec;
    if (!entry.is_regular_file(type_ec)) continue;
    std::error_code time_ec;
    const auto written = entry.last_write_time(time_ec);
    // A file whose time cannot be read is kept, and so is one written exactly at the cutoff.
    if (time_ec || written >= cutoff) continue;
    std::error_code rm_ec;
    // A failed removal is ignored: the new capture is already saved, and a later save tries the
    // old file again.
    fs::remove(entry.path(), rm_ec);
  }
}

}  // namespace

std::string pending_file_name(std::chrono::system_clock::time_point now) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const uint64_t value = ns > 0 ? static_cast<uint64_t>(ns) : 0;
  return "pending-" + std::to_string(value) + ".png";
}

bool is_pending_file_name(std::string_view name) {
  constexpr std::string_view prefix = "pending-";
  constexpr std::string_view suffix = ".png";
  // The length is checked first so that prefix and suffix cannot share characters: "pending-.png"
  // has exactly the 12 needed.
  return name.size() >= prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
         name.substr(name.size() - suffix.size()) == suffix;
}

Result<fs::path> save_pending_capture(const fs::path& folder, std::string_view png,
                                      std::chrono::system_clock::time_point now) {
  if (png.empty()) return Error{"save_pending_capture 收到空 PNG"};
  if (auto err = platform::create_dirs(folder)) return Error{"创建待编辑截图临时目录失败: " + *err};
  // A name taken already (two saves in one tick) gets a counter rather than replacing it.
  auto written = platform::write_new_file(folder / pending_file_name(now), png);
  if (!written) return Error{"写待编辑截图失败: " + written.error()};
  const auto age = std::chrono::duration_cast<fs::file_time_type::duration>(kPendingLifetime);
  // File times may count from another epoch than the system clock, so `now` is carried over by its
  // distance from the present. A `now` ten minutes ago gives a cutoff 24 hours and ten minutes
  // back.
  const auto now_file = fs::file_time_type::clock::now() -
                        std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::system_clock::now() - now);
  remove_old_pending(folder, now_file - age);
  spdlog::info("[截图] 模式一落盘待编辑截图: {}", written->string());
  return written;
}

Result<std::string> save_pending_capture(std::string_view png) {
  if (png.empty()) return Error{"save_pending_capture 收到空 PNG"};
  auto folder = platform::private_temp_dir();
  if (!folder) return Error{"创建待编辑截图临时目录失败: " + folder.error()};
  auto path = save_pending_capture(*folder, png, std::chrono::system_clock::now());
  if (!path) return Error{path.error()};
  return path->string();
}

}  // namespace editor
