#pragma once
// AI erase: the erase model repaints the white areas of a mask drawn over a picture.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace erase {

inline constexpr const char* kModelMissingText = "ERASE_MODEL_MISSING:AI 擦图模型未就绪";
inline constexpr const char* kModelRelative = "erase/migan_pipeline_v2.onnx";

// The model file among the program's resources, or none.
std::optional<std::filesystem::path> model_path();

// Both texts are strict standard Base64 of pictures in any format the codecs know; the mask
// is white where the picture is to be erased. The answer is Base64 of an opaque RGBA PNG of
// the picture's size. Blocking; never throws.
Result<std::string> run_inpaint(const std::string& img_base64, const std::string& mask_base64);

}  // namespace erase
