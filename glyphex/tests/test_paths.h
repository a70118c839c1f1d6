// Where the glyphex tests find their fixtures, the models and the program (set by CMake).
#pragma once

#include <filesystem>
#include <string>

namespace glyphex::test {

inline std::filesystem::path fixtures() { return GLYPHEX_TEST_FIXTURES; }

// The models as the setup script fetched them, under their original names.
inline std::filesystem::path cached_model(const std::string& name) {
  return std::filesystem::path(GLYPHEX_TEST_OCR_CACHE) / "models" / name;
}
inline std::string det_model() { return cached_model("ch_PP-OCRv4_det_infer.onnx"); }
inline std::string rec_model() { return cached_model("ch_PP-OCRv4_rec_infer.onnx"); }
inline std::string cls_model() { return cached_model("ch_ppocr_mobile_v2.0_cls_infer.onnx"); }
inline std::string dictionary() { return cached_model("ppocr_keys_v1.txt"); }

}  // namespace glyphex::test
