// Pictures whose headers claim another size than their pixels: small files, big claims.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace glyphex::test {

inline std::string encode(const std::string& extension, const cv::Mat& picture) {
  std::vector<unsigned char> bytes;
  if (!cv::imencode(extension, picture, bytes)) return {};
  return std::string(bytes.begin(), bytes.end());
}

// A real baseline JPEG of 16x16 pixels whose frame header then claims width x height: the
// decoder allocates the claimed size and fills what the data does not cover.
inline std::string jpeg_claiming(std::uint16_t width, std::uint16_t height) {
  std::string jpeg = encode(".jpg", cv::Mat(16, 16, CV_8UC3, cv::Scalar(40, 80, 120)));
  const size_t frame = jpeg.find("\xFF\xC0");
  if (frame == std::string::npos) return {};
  jpeg[frame + 5] = static_cast<char>(height >> 8);
  jpeg[frame + 6] = static_cast<char>(height & 0xFF);
  jpeg[frame + 7] = static_cast<char>(width >> 8);
  jpeg[frame + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

}  // namespace glyphex::test
