// A direct PNG decoder for the pictures glyphex reads most (the main program
// hands it PNGs), so that a run need not load the decoder module and the
// hundred libraries behind it.
#pragma once

#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace glyphex {

// True for a PNG made only of the chunks DecodePlainPng takes; it may still
// fail to decode.
bool IsPlainPng(const std::string &bytes);

// Decodes a PNG as 8-bit blue-green-red, with the same libpng transforms as
// OpenCV's codec, so both give the same pixels. Nothing when the bytes are no
// PNG, hold a chunk that could make OpenCV's result differ (orientation,
// animation, anything unknown), or fail to decode: those are left to the
// decoder module, which answers as it always did.
std::optional<cv::Mat> DecodePlainPng(const std::string &bytes);

} // namespace glyphex
