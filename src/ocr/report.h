#pragma once
// Reading the OCR program's JSON report into the lines the pages are answered with.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace ocr {

// One recognised line; the box is in pixels of the picture sent, origin at its top-left.
struct OcrTextLine {
  std::string text;
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t w = 0;
  uint32_t h = 0;
  bool operator==(const OcrTextLine&) const = default;
};

struct OcrTextResult {
  uint32_t img_w = 0;
  uint32_t img_h = 0;
  std::vector<OcrTextLine> lines;
};

// The report starts at the first "{" of the program's standard output (a banner before it is
// skipped) and must be one JSON object followed by nothing but white space. Its `results`
// are read; items whose text is blank are dropped. The error texts are the ones the run
// answers with ("OCR CLI 未输出 JSON，stdout: ..." and "解析 OCR JSON 失败: ...").
Result<std::vector<OcrTextLine>> parse_report(std::string_view output);

// {"img_w", "img_h", "lines": [{"text", "x", "y", "w", "h"}]}, keys in that order.
nlohmann::ordered_json to_json(const OcrTextResult& r);

}  // namespace ocr
