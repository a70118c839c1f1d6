#pragma once
// Text extraction: the picture from a page goes to the OCR program (glyphex) as a private
// temporary file, and its report comes back as lines in picture pixels.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "ocr/report.h"
#include "tasks/tasks.h"

namespace ocr {

// Answered when glyphex is not in the OCR bundle; pages match the code.
inline constexpr const char* kSdkUnavailable = "OCR_SDK_UNAVAILABLE:未找到 OCR 引擎 (PaddleOCR CLI)";
inline constexpr const char* kNoText = "OCR_NO_TEXT:所选区域未识别到文字";
// The OCR program's file name in the bundle.
inline constexpr const char* kProgramName = "glyphex";

// A file of the OCR bundle ("resources/OCR/<name>"), when it exists.
std::optional<std::filesystem::path> ocr_resource_path(std::string_view name);

struct RunLimits {
  // A stuck program would hold a pool thread and its temporary picture for ever.
  std::chrono::milliseconds child = std::chrono::seconds(60);
  // Once set, the child is ended as at the limit: the program's exit must not leave it running
  // with its copy of the screen on disk.
  const std::atomic<bool>* stop = &tasks::exit_flag();
};

// The whole run: processor check, Base64 and picture decoding, the temporary file, the child
// and its report. The temporary file is removed on every road once it was written. Blocking.
Result<OcrTextResult> run_glyphex(std::string png_base64, const RunLimits& limits = {});

// The command: the run on the blocking pool, waited for here.
Result<OcrTextResult> extract_text(std::string png_base64);

// The text of a child killed at the time limit; failure reasons read "超时" as a time-out.
std::string timeout_text(std::chrono::milliseconds limit);

}  // namespace ocr
