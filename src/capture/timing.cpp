/*
 * Reads the front end's timing record from JSON and turns timings into JSON or log text. Text
 * input passes a duplicate-key scan before it becomes a json object, and the object overload then
 * checks each field of a shared table and fills the struct. The first problem found ends the
 * reading with an error that names the field where there is one. The summary line and the list
 * format work on the filled struct and do no further checks.
 */
#include "capture/timing.h"

#include <cmath>
#include <set>
#include <vector>

#include <fmt/format.h>

namespace capture {
namespace {

using json = nlohmann::json;

// Finds the first key repeated inside one object; nlohmann keeps only the last copy.
class DuplicateKeyFinder : public nlohmann::json_sax<json> {
 public:
  std::string duplicate;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  // There is one key set for each open object, so the same key in two sibling or nested objects is
  // no repeat. Arrays need no set of their own. The callbacks return true to keep the scan going.
  bool start_object(std::size_t) override { return keys_.emplace_back(), true; }
  bool key(string_t& k) override {
    // The scan runs on after a repeat and keeps the first one found, so malformed text later in
    // the input is still reported as invalid JSON.
    if (!keys_.back().insert(k).second && duplicate.empty()) duplicate = k;
    return true;
  }
  bool end_object() override { return keys_.pop_back(), true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Returning false makes sax_parse return false, which the caller turns into an error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  std::vector<std::set<std::string>> keys_;
};

// Whole numbers are accepted too, so 30 in a list of times reads as 30.0.
Result<double> read_f64(const json& v, const char* name) {
  if (!v.is_number()) return Error{fmt::format("invalid type for field `{}`: expected a number", name)};
  return v.get<double>();
}

Result<uint64_t> read_unsigned(const json& v, const char* name, uint64_t max) {
  // Parsed text holds non-negative whole numbers as unsigned, but an object built in code from an
  // int holds them as signed, hence the second test. A fraction is stored as a float and fails
  // both, even 3.0. Negative numbers fail at >= 0, before the cast could make them huge.
  if (v.is_number_unsigned() && v.get<uint64_t>() <= max) return v.get<uint64_t>();
  if (v.is_number_integer() && v.get<int64_t>() >= 0 && static_cast<uint64_t>(v.get<int64_t>()) <= max)
    return static_cast<uint64_t>(v.get<int64_t>());
  return Error{fmt::format("invalid value for field `{}`: expected an unsigned integer", name)};
}

}  // namespace

std::string show_timing_json(const ShowAnnotatorTiming& t) {
  // ordered_json keeps the order of insertion, while plain json would sort the keys, so the order
  // of the assignments below is the order in the output.
  nlohmann::ordered_json j;
  j["tarnTotalMs"] = t.tarnTotalMs;
  j["windowLookupMs"] = t.windowLookupMs;
  j["mainThreadDispatchMs"] = t.mainThreadDispatchMs;
  j["mainThreadQueueMs"] = t.mainThreadQueueMs;
  j["windowShowMs"] = t.windowShowMs;
  j["activationMs"] = t.activationMs;
  j["mainThreadTotalMs"] = t.mainThreadTotalMs;
  j["resultWaitMs"] = t.resultWaitMs;
  j["cleanupMs"] = t.cleanupMs;
  return j.dump();
}

Result<FrontendCaptureTiming> parse_frontend_timing(const std::string& json_text) {
  DuplicateKeyFinder finder;
  // json::parse throws on malformed text, so this pass runs first and returns an error value
  // instead. The text is read twice because the parsed object no longer shows that a key was
  // repeated.
  if (!json::sax_parse(json_text, &finder)) return Error{"invalid JSON"};
  if (!finder.duplicate.empty()) return Error{fmt::format("duplicate field `{}`", finder.duplicate)};
  return parse_frontend_timing(json::parse(json_text));
}

Result<FrontendCaptureTiming> parse_frontend_timing(const json& v) {
  if (!v.is_object()) return Error{"invalid type: expected a timing object"};
  FrontendCaptureTiming t;
  // Used for absent keys only. A field set to null is found by the lookup and fails the type check
  // instead.
  auto missing = [](const char* name) { return Error{fmt::format("missing field `{}`", name)}; };
// The macros turn each line of the field table into one lookup and check. Fields are therefore
// checked in table order, and keys the table does not list are never looked at. A missing text is
// no error and leaves the member at its default.
#define VX_TEXT(name)                                                                              \
  if (auto it = v.find(#name); it != v.end()) {                                                    \
    if (!it->is_string()) return Error{"invalid type for field `" #name "`: expected a string"}; \
    t.name = it->get<std::string>();                                                               \
  }
#define VX_F64(name, required)                          \
  if (auto it = v.find(#name); it != v.end()) {         \
    auto r = read_f64(*it, #name);                      \
    if (!r) return Error{r.error()};                    \
    t.name = *r;                                        \
  } else if (required) {                                \
    return missing(#name);                              \
  }
// The limit has to match the width of the member, since the cast back to its type would silently
// cut a larger value: 4294967296 would become 0 in a 32-bit member.
#define VX_UNSIGNED(name, required, max)                \
  if (auto it = v.find(#name); it != v.end()) {         \
    auto r = read_unsigned(*it, #name, max);            \
    if (!r) return Error{r.error()};                    \
    t.name = static_cast<decltype(t.name)>(*r);         \
  } else if (required) {                                \
    return missing(#name);                              \
  }
#define VX_U64(name, required) VX_UNSIGNED(name, required, UINT64_MAX)
#define VX_U32(name, required) VX_UNSIGNED(name, required, UINT32_MAX)
// A list must be present, but it may be empty. Each element passes the same number check as a
// single time, and one bad element refuses the whole record.
#define VX_LIST(name)                                                                       \
  if (auto it = v.find(#name); it != v.end()) {                                             \
    if (!it->is_array()) return Error{"invalid type for field `" #name "`: expected a list"}; \
    for (const auto& e : *it) {                                                             \
      auto r = read_f64(e, #name);                                                          \
      if (!r) return Error{r.error()};                                                      \
      t.name.push_back(*r);                                                                 \
    }                                                                                       \
  } else {                                                                                  \
    return missing(#name);                                                                  \
  }
#include "capture/timing_fields.def"
#undef VX_TEXT
#undef VX_F64
#undef VX_UNSIGNED
#undef VX_U64
#undef VX_U32
#undef VX_LIST
  return t;
}

std::string ms_list_text(const std::vector<double>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    std::string n = fmt::format("{}", values[i]);
    // The shortest form of 30 is "30", so ".0" is added to show it as a decimal. A number with an
    // exponent, such as 1e+20, stays as it is. Infinity and NaN are tested separately because
    // "inf" has neither a point nor an e.
    if (std::isfinite(values[i]) && n.find_first_of(".e") == std::string::npos) n += ".0";
    out += (i ? ", " : "") + n;
  }
  return out + "]";
}

std::string presentation_summary(uint64_t capture_id, const std::string& source, double trigger_to_visible_ms,
                                 const FrontendCaptureTiming& t, bool visible) {
  // Keeps a column from being blank when its text is empty. The transport column shows "unknown"
  // instead, and source is written as given.
  auto or_dash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
  // Values are matched to the placeholders by position alone. A new column needs its argument at
  // the same place in the list, because two times in the wrong order would still compile and print
  // under each other's labels.
  return fmt::format(
      "[截图性能汇总] capture_id={} 来源={} 触发→高清蓝框可见={:.1f}ms 前端={:.1f}ms 传输={} 图像准备={:.1f}ms "
      "SharedBuffer等待={:.1f}ms Renderer={} 纹理={} WebGL准备={:.1f}ms Canvas调整={:.1f}ms 纹理分配={:.1f}ms "
      "GPU上传={:.1f}ms GPU绘制={:.1f}ms shared_bytes={} fallback={} 偏好={:.1f}ms resize等待={:.1f}ms "
      "Stage复用/重置={:.1f}ms 背景节点准备={:.1f}ms 最慢BMP分块={:.1f}ms 背景绘制={:.1f}ms 初始蓝框={:.1f}ms "
      "OS显示={:.1f}ms Tarn显示命令={:.1f}ms IPC/前端恢复={:.1f}ms 查窗={:.1f}ms 主线程投递={:.1f}ms "
      "主线程排队={:.1f}ms window.show={:.1f}ms 激活={:.1f}ms 主线程闭包={:.1f}ms 原生回执等待={:.1f}ms "
      "Tarn收尾={:.1f}ms 双帧呈现等待={:.1f}ms rAF1={:.1f}ms rAF2={:.1f}ms rAF超时={} 首帧前抑制mousemove={} "
      "tiles={} tile_loads={} viewport={}x{} DPR={:.2f} visible={}",
      capture_id, source, trigger_to_visible_ms, t.frontendTotalMs, t.transport.empty() ? "unknown" : t.transport,
      t.imageMs, t.sharedWaitMs, or_dash(t.sharedRendererMode), or_dash(t.sharedTextureMode), t.sharedSetupMs,
      t.sharedResizeMs, t.sharedTextureAllocMs, t.sharedUploadMs, t.sharedRenderMs, t.sharedBytes,
      or_dash(t.fallbackReason), t.prefsMs, t.resizeMs, t.stageMs, t.composeMs, t.slowestTileMs, t.backgroundMs,
      t.initialSelectionMs, t.showMs, t.showTarnMs, t.showBridgeMs, t.showWindowLookupMs, t.showMainThreadDispatchMs,
      t.showMainThreadQueueMs, t.showWindowMs, t.showActivationMs, t.showMainThreadTotalMs, t.showResultWaitMs,
      t.showCleanupMs, t.presentWaitMs, t.presentFrame1Ms, t.presentFrame2Ms, t.presentTimeoutCount,
      t.prePresentMouseMoves, t.tileCount, ms_list_text(t.tileLoadsMs), t.viewportWidth, t.viewportHeight, t.dpr,
      visible);
}

}  // namespace capture
