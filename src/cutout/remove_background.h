#pragma once
// Background removal: the current model's foreground map becomes the picture's alpha.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace cutout {

inline constexpr const char* kModelMissingText = "AI_SDK_UNAVAILABLE:抠图模型未就绪，请在设置中下载";

// `png_base64` is strict standard Base64 of a picture in any format the codecs know; the
// answer is Base64 of an RGBA PNG of the same size. Blocking; never throws.
Result<std::string> remove_background(const std::string& png_base64);

// The 8-bit mask of the first side × side values of a model output: min-max normalised.
std::vector<uint8_t> normalised_mask(const float* values, size_t side);

}  // namespace cutout
