/*
 * Renders one recognition result either as JSON or as a text listing for reading, each built up in
 * a single string and returned. Both forms share the helpers for box numbers, time and confidence,
 * so a change to one of those shows in both outputs. The text form writes its strings unescaped.
 */
#include "report.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

namespace glyphex {
namespace {

// The separators let one helper serve both reports: x 3, y 4, w 50, h 20 come out as "3,4,50,20"
// in JSON and as "3,4 50x20" in text.
std::string box_numbers(const OcrLine& line, const char* between_xy, const char* between_wh) {
  return std::to_string(line.x) + "," + std::to_string(line.y) + between_xy +
         std::to_string(line.w) + between_wh + std::to_string(line.h);
}

// The cast cuts off a fraction instead of rounding, so 12.9 would print as 12.
std::string milliseconds(const OcrResult& result) {
  return std::to_string(static_cast<int64_t>(result.inference_ms));
}

}  // namespace

std::string JsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the
    // control-character test below; as unsigned values they are copied unchanged.
    const auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (byte < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", byte);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string FormatConfidence(float confidence) {
  std::ostringstream s;
  // A stream's default precision is six significant digits, so 0.98765432 prints as 0.987654 and 1
  // as plain 1.
  s << confidence;
  return s.str();
}

std::string JsonReport(const ReportInfo& info, const OcrResult& result) {
  std::string out = "{\n";
  out += "  \"engine\": \"" + info.engine + "\",\n";
  out += "  \"backend\": \"" + JsonEscape(info.backend) + "\",\n";
  out += std::string("  \"cls\": ") + (info.cls ? "true" : "false") + ",\n";
  out += "  \"inference_ms\": " + milliseconds(result) + ",\n";
  out += "  \"memory_mb\": " + std::to_string(result.memory_mb) + ",\n";
  out += "  \"count\": " + std::to_string(result.lines.size()) + ",\n";
  out += "  \"results\": [\n";
  for (size_t i = 0; i < result.lines.size(); ++i) {
    const OcrLine& line = result.lines[i];
    out += "    {\"text\": \"" + JsonEscape(line.text) +
           "\", \"confidence\": " + FormatConfidence(line.confidence) + ", \"box\": [" +
           box_numbers(line, ",", ",") + "]}";
    // JSON allows no comma after the last element. Without lines the loop is skipped and the array
    // stays empty.
    out += i + 1 < result.lines.size() ? ",\n" : "\n";
  }
  out += "  ]\n";
  out += "}\n";
  return out;
}

std::string TextReport(const ReportInfo& info, const OcrResult& result) {
  const std::string rule_eq(40, '=');
  const std::string rule_dash(40, '-');
  std::string out = rule_eq + "\n";
  out += " PP-OCRv6 CLI  engine=" + info.engine + "  backend=" + info.backend +
         "  cls=" + (info.cls ? "on" : "off") + "\n";
  out += " image: " + info.image + "\n";
  out += rule_dash + "\n";
  if (result.lines.empty()) out += "(no text detected)\n";
  for (size_t i = 0; i < result.lines.size(); ++i) {
    const OcrLine& line = result.lines[i];
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of a literal + temporary.
    out += '[';
    // Numbering starts at 1 in stored order, so [1] here is the first entry of the JSON results.
    out += std::to_string(i + 1);
    out += "] " + line.text + "  (conf=" + FormatConfidence(line.confidence) +
           ", box=" + box_numbers(line, " ", "x") + ")\n";
  }
  out += rule_dash + "\n";
  out += " lines=" + std::to_string(result.lines.size()) + "  time=" + milliseconds(result) +
         "ms" + "  mem=" + std::to_string(result.memory_mb) + "MB\n";
  out += rule_eq + "\n";
  return out;
}

}  // namespace glyphex
