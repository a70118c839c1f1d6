// What glyphex and its picture-decoder module agree on: the module's file name
// and its one entry point, found by name at run time.
#pragma once

#include <cstddef>

namespace cv {
class Mat;
}

// Decodes `size` bytes as an 8-bit blue-green-red picture into `out` (empty
// when the bytes hold no picture it knows). Answers null, or the decoder's
// message when it failed.
extern "C" {
using GlyphexDecodePicture = const char *(*)(const unsigned char *bytes,
                                             size_t size,
                                             cv::Mat *out) noexcept;
}

namespace glyphex {

inline constexpr const char *kDecoderModuleName = "libglyphex_decoder.so";
inline constexpr const char *kDecoderEntryPoint = "glyphex_decode_picture";

} // namespace glyphex
