#include "image_io.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

#include <opencv2/imgcodecs.hpp>

namespace glyphex {

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

cv::Mat LoadImageUtf8(const std::string& path) {
  if (!path.empty()) {
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (bytes && !bytes->empty() && bytes->size() <= static_cast<size_t>(INT_MAX)) {
      const cv::Mat raw(1, static_cast<int>(bytes->size()), CV_8UC1,
                        const_cast<char*>(bytes->data()));
      cv::Mat picture = cv::imdecode(raw, cv::IMREAD_COLOR);
      if (!picture.empty()) return picture;
    }
  }
  return cv::imread(path, cv::IMREAD_COLOR);
}

PathCheck FileExists(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return {PathState::kExists, {}};
  const int err = errno;
  // The "does not exist" answers: no such entry, a non-folder on the way, a name too long.
  if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG) return {PathState::kMissing, {}};
  return {PathState::kUnknown, std::strerror(err)};
}

}  // namespace glyphex
