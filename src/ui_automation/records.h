#pragma once
// What crosses the worker's channel, and the per-capture query statistics.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/geometry.h"
#include "platform/screen_capture.h"

namespace ui_automation {

// Rectangles relative to the origin the query named; innermost first.
struct UiElementQueryResult {
  std::vector<geometry::Rect> rects;
  uint64_t capture_id = 0;
  bool retryable = false;
};

// The command's JSON answer: keys "capture_id", "rects" ({x, y, w, h}), "retryable".
nlohmann::ordered_json to_json(const UiElementQueryResult& r);

struct Prepare {
  std::vector<platform::WindowInfo> windows;  // topmost first
  uint64_t capture_id = 0;
  geometry::Point cursor;  // absolute screen pixels
  bool element_enabled = true;
};

struct Query {
  uint64_t capture_id = 0;
  geometry::Point point;   // absolute physical screen pixels
  geometry::Point origin;  // the answer's rectangles are made relative to it
};

// Times of one capture's queries (whole milliseconds).
struct ProbeStats {
  static constexpr size_t kMaxSamples = 512;
  uint64_t total_ms = 0;
  uint64_t max_ms = 0;
  uint64_t queries = 0;
  uint64_t cache_reuse = 0;
  uint64_t budget_exceeded = 0;
  std::vector<uint32_t> samples;

  void add(uint64_t ms);
  // The p-th percentile of the samples (the sample at ⌈n·p/100⌉ − 1 once sorted); 0 without any.
  uint32_t percentile(unsigned p) const;
  // The capture's "perf_sample" for usage statistics.
  nlohmann::json perf_sample() const;
};

}  // namespace ui_automation
