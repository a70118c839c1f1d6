/*
 * Turns a query result into JSON, and gathers query times into totals and a capped sample list for
 * percentiles and the usage sample.
 */
#include "ui_automation/records.h"

#include <algorithm>
#include <limits>

namespace ui_automation {

nlohmann::ordered_json to_json(const UiElementQueryResult& r) {
  nlohmann::ordered_json out;
  out["capture_id"] = r.capture_id;
  auto rects = nlohmann::ordered_json::array();
  for (const auto& x : r.rects) rects.push_back({{"x", x.x}, {"y", x.y}, {"w", x.width}, {"h", x.height}});
  out["rects"] = std::move(rects);
  out["retryable"] = r.retryable;
  return out;
}

void ProbeStats::add(uint64_t ms) {
  ++queries;
  total_ms += ms;
  max_ms = std::max(max_ms, ms);
  // Past 512 samples only the totals go on, so percentiles describe the first 512 queries while
  // count and maximum cover them all.
  if (samples.size() < kMaxSamples) {
    samples.push_back(static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max())));
  }
}

uint32_t ProbeStats::percentile(unsigned p) const {
  if (samples.empty()) return 0;
  std::vector<uint32_t> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  // Adding 99 rounds the division up: 10 samples at p = 90 give 999 / 100 = 9, hence index 8.
  const size_t rank = (n * p + 99) / 100;  // ⌈n·p/100⌉
  // p = 0 gives rank 0, where subtracting 1 would wrap round.
  const size_t index = std::min(rank == 0 ? 0 : rank - 1, n - 1);
  return sorted[index];
}

nlohmann::json ProbeStats::perf_sample() const {
  return {{"metric", "uia_probe_ms"},
          {"sample_n", queries},
          {"p50", percentile(50)},
          {"p90", percentile(90)},
          {"p99", percentile(99)},
          {"max_val", std::min<uint64_t>(max_ms, 4294967295u)},
          {"timeout_n", budget_exceeded},
          {"cache_reused", cache_reuse}};
}

}  // namespace ui_automation
