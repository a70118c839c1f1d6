/*
 * Locates the encoder and its probe on disk, and cuts a program's output down to a short message.
 * The probe search builds on the encoder's result, and nothing is cached, so each call looks at
 * the disk again.
 */
#include "recording/programs.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/unicode_space.h"
#include "platform/folders.h"

namespace recording {
namespace {

namespace fs = std::filesystem;

// The file type is checked too, because X_OK also succeeds on a folder that may be entered.
bool runnable(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

std::optional<fs::path> find_program(const char* name) {
  const fs::path bundled = platform::resources_dir() / "ffmpeg" / "bin" / name;
  if (runnable(bundled)) return bundled;
  const char* path = std::getenv("PATH");
  // Used only when PATH is unset; a PATH set to nothing skips the loop.
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    // Only absolute entries: a relative one would depend on whatever folder we run in.
    if (dir.empty() || dir.front() != '/') continue;
    const fs::path candidate = fs::path(dir) / name;
    if (runnable(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> ffmpeg_path() { return find_program("ffmpeg"); }

std::optional<fs::path> ffprobe_path() {
  auto ff = ffmpeg_path();
  if (!ff) return std::nullopt;
  // No search of PATH here: a probe in another folder is not accepted.
  fs::path probe = ff->parent_path() / "ffprobe";
  if (runnable(probe)) return probe;
  return std::nullopt;
}

// The views point into `text`, which must outlive them. "\r\n" yields an empty piece, dropped
// below.
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t nl = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    line = unicode_space::trim(line);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string joined_tail(const std::vector<std::string_view>& lines, size_t count) {
  std::string out;
  // Guards the unsigned subtraction: 10 lines with count 4 start at 6, 3 lines at 0.
  const size_t from = lines.size() > count ? lines.size() - count : 0;
  for (size_t i = from; i < lines.size(); ++i) {
    if (!out.empty()) out += " | ";
    out += lines[i];
  }
  return out;
}

std::string last_lines(std::string_view text, size_t count) { return joined_tail(text_lines(text), count); }

}  // namespace recording
