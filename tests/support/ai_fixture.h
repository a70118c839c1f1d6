#pragma once
// A private home and resource folder holding the real runtime library, for the AI tests.
// The test defines ONNXRUNTIME_LIBRARY, the library's path in the set-up's cache.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/base64.h"
#include "onnx_runtime/runtime.h"
#include "platform/png_encode.h"
#include "support/temp_home.h"

class AiFixture {
 public:
  AiFixture() {
    resources_ = home_.root() / "resources";
    std::filesystem::create_directories(resources_ / "OCR");
    std::filesystem::create_symlink(ONNXRUNTIME_LIBRARY, resources_ / onnx_runtime::kLibraryRelative);
    setenv("VANTRIX_RESOURCES_DIR", resources_.c_str(), 1);
  }
  ~AiFixture() { unsetenv("VANTRIX_RESOURCES_DIR"); }

  const std::filesystem::path& resources() const { return resources_; }
  const TempHome& home() const { return home_; }

 private:
  TempHome home_;
  std::filesystem::path resources_;
};

// Base64 of a PNG of packed RGB or RGBA pixels.
inline std::string png_base64(const std::string& pixels, uint32_t w, uint32_t h, bool alpha) {
  auto png = platform::encode_png(pixels, w, h, alpha ? platform::PixelLayout::Rgba : platform::PixelLayout::Rgb);
  return base64::encode(*png);
}
