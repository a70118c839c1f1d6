#pragma once
// Pictures in any file format the system's codecs know, recognised by their content.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace platform {

// 8 bits per channel, RGB or RGBA with straight alpha, rows top to bottom, no padding.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  bool has_alpha = false;
  std::vector<uint8_t> pixels;
};

// The error texts are the codec's own; a file's are those of read_file (fs.h) when it cannot
// be read, so a path that names no regular file, or a file past the read limits, is refused.
Result<Picture> decode_picture(std::string_view bytes);
Result<Picture> decode_picture_file(const std::filesystem::path& path);

}  // namespace platform
