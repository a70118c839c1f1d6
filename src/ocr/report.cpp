/*
 * Parses the OCR program's output into text lines and writes lines back out as JSON for the pages.
 * parse_report cuts off whatever precedes the first brace, parses the rest with KeyChecker
 * listening for repeated keys, then lets read_results check the structure. One malformed item
 * fails the whole report.
 */
#include "ocr/report.h"

#include <limits>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/unicode_space.h"

namespace ocr {
namespace {

using Json = nlohmann::json;

// A repeated key is an error in the report's own record and in each item of `results`;
// whatever else the report carries is never read, so it is not checked either.
struct KeyChecker {
  // One open object; its keys are collected only when it is to be checked.
  struct Frame {
    bool checked = false;
    std::set<std::string> keys;
  };
  std::vector<Frame> objects;
  std::string root_key;
  std::string duplicate;

  // The parsed document keeps one value per key and so cannot show a repeat; it has to be caught
  // while parsing. The root object starts at depth 0 and an item of `results` at depth 2, inside
  // the root and the array. For {"results":[{"text":"a","text":"b"}]} the second insert of "text"
  // fails and `duplicate` becomes "text".
  bool on(int depth, Json::parse_event_t event, const Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        objects.push_back({depth == 0 || (depth == 2 && root_key == "results"), {}});
        break;
      case Json::parse_event_t::object_end:
        if (!objects.empty()) objects.pop_back();
        break;
      case Json::parse_event_t::key: {
        const auto& k = parsed.get_ref<const std::string&>();
        // Only depth 1 sets this, so keys inside an item do not disturb it.
        if (depth == 1) root_key = k;
        if (!objects.empty() && objects.back().checked && !objects.back().keys.insert(k).second && duplicate.empty())
          duplicate = k;
        break;
      }
      default:
        break;
    }
    // False would make the parser drop the value from the document.
    return true;
  }
};

std::string fail(const std::string& why, std::string_view json) {
  return fmt::format("解析 OCR JSON 失败: {}，JSON内容: {}", why, json);
}

// Negative values become 0; larger ones keep their low 32 bits, so 4294967301 gives 5.
uint32_t clip(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v < 0 ? 0 : v) & 0xFFFFFFFFu); }

Result<std::vector<OcrTextLine>> read_results(const Json& doc) {
  if (!doc.is_object()) return Error{"报告不是 JSON 对象"};
  auto results = doc.find("results");
  if (results == doc.end()) return Error{"缺少字段 results"};
  if (!results->is_array()) return Error{"results 不是数组"};
  std::vector<OcrTextLine> lines;
  size_t index = 0;
  for (const auto& item : *results) {
    const std::string where = fmt::format("results[{}]", index++);
    if (!item.is_object()) return Error{where + " 不是对象"};
    auto text = item.find("text");
    if (text == item.end() || !text->is_string()) return Error{where + " 缺少字符串字段 text"};
    // Required in each item, but its value is not passed on.
    auto confidence = item.find("confidence");
    if (confidence == item.end() || !confidence->is_number()) return Error{where + " 缺少数字字段 confidence"};
    std::vector<int64_t> box;
    if (auto b = item.find("box"); b != item.end() && !b->is_null()) {
      if (!b->is_array()) return Error{where + ".box 不是数组"};
      for (const auto& n : *b) {
        // is_number_integer is also true for unsigned numbers, so this branch is left with the
        // negative ones. Fractions such as 1.5 fall through to the error.
        if (n.is_number_integer() && !n.is_number_unsigned()) {
          box.push_back(n.get<int64_t>());
        } else if (n.is_number_unsigned() && n.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max())) {
          box.push_back(static_cast<int64_t>(n.get<uint64_t>()));
        } else {
          return Error{where + ".box 含有非整数或超出范围的值"};
        }
      }
    }
    const auto& s = text->get_ref<const std::string&>();
    // Comes after the checks, so a blank item with a bad box still fails the report.
    if (unicode_space::is_blank(s)) continue;
    OcrTextLine line{s};
    // A box that is absent, null or not four numbers long leaves the line at 0, 0, 0, 0 and is no
    // error.
    if (box.size() == 4) {
      line.x = clip(box[0]), line.y = clip(box[1]), line.w = clip(box[2]), line.h = clip(box[3]);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

Result<std::vector<OcrTextLine>> parse_report(std::string_view output) {
  const auto brace = output.find('{');
  if (brace == std::string_view::npos) return Error{fmt::format("OCR CLI 未输出 JSON，stdout: {}", output)};
  const std::string_view json = output.substr(brace);
  KeyChecker keys;
  Json doc;
  try {
    doc = Json::parse(json, [&](int depth, Json::parse_event_t e, Json& parsed) { return keys.on(depth, e, parsed); });
  } catch (const Json::exception& e) {
    return Error{fail(e.what(), json)};
  }
  // Looked at only after a complete parse, so a syntax error takes precedence over a repeated key.
  if (!keys.duplicate.empty()) return Error{fail("重复的键 " + keys.duplicate, json)};
  auto lines = read_results(doc);
  if (!lines) return Error{fail(lines.error(), json)};
  return lines;
}

nlohmann::ordered_json to_json(const OcrTextResult& r) {
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  for (const auto& l : r.lines) {
    // A braced list whose entries are all pairs starting with a string becomes a JSON object, not
    // an array.
    lines.push_back({{"text", l.text}, {"x", l.x}, {"y", l.y}, {"w", l.w}, {"h", l.h}});
  }
  return nlohmann::ordered_json{{"img_w", r.img_w}, {"img_h", r.img_h}, {"lines", std::move(lines)}};
}

}  // namespace ocr
