// The two reports glyphex prints: JSON for the main program, text for people.
#pragma once

#include <string>
#include <string_view>

#include "ocr_types.h"

namespace glyphex {

// Byte by byte: the two-character escapes for tab, line feed, carriage return, double quote
// and backslash; \u00XX for other bytes below 0x20; everything else, UTF-8 included, as is.
std::string JsonEscape(std::string_view text);

// A float as a text stream writes it by default: six significant digits, shortest form.
std::string FormatConfidence(float confidence);

struct ReportInfo {
  std::string engine;   // "tiny" or "small"
  std::string backend;  // the engine's Backend()
  bool cls = false;     // the engine's ClsEnabled()
  std::string image;    // the picture path as given
};

std::string JsonReport(const ReportInfo& info, const OcrResult& result);
std::string TextReport(const ReportInfo& info, const OcrResult& result);

}  // namespace glyphex
