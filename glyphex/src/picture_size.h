// The size a picture declares in its header, read before anything is decoded: a few kilobytes
// of file can claim billions of pixels, and the decoder allocates them all up front.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace glyphex {

struct PictureSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// The width and height the decoder will read from the same header, for the formats the image
// library decodes here: PNG, JPEG, BMP, the portable any-maps (PBM, PGM, PPM, PAM, PFM),
// Radiance HDR, Sun raster, WebP, TIFF, JPEG 2000 and OpenEXR. Nothing when the bytes are none
// of those or their header cannot be read; such bytes must not be decoded, since their size is
// unknown.
std::optional<PictureSize> ProbePictureSize(std::string_view bytes);

}  // namespace glyphex
