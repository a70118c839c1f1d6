/*
 * Gathers feature calls and captures into shared statistics and turns them into summary events.
 * Feature reports come through vps_track or report_feature_run and meet in track_feature_call,
 * which updates the state obtained from try_lock_state. build_summaries takes those statistics
 * out, queues the resulting events and lets drain_and_send deliver the queue. Errors and
 * performance samples bypass the statistics and go straight to record_event.
 */
#include "telemetry_vps/reports.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/utf8.h"
#include "logging/panic.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/ingest_state.h"
#include "telemetry_vps/sender.h"

namespace telemetry_vps {
namespace {

using json = nlohmann::json;

constexpr std::chrono::seconds kSummaryEvery{7200};
constexpr size_t kMessageChars = 300;

// Keeps the order of first appearance; the linear search suits short lists such as regions or
// providers.
void add_distinct(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// Takes JSON integers only, so 12.0 or "12" counts as absent. A number built from a C++ int is
// stored as signed, hence the second path: 5 is accepted there and -1 is refused.
std::optional<uint64_t> count_of(const json& report, const char* key) {
  auto it = report.find(key);
  if (it == report.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  const int64_t v = it->get<int64_t>();
  if (v < 0) return std::nullopt;
  return static_cast<uint64_t>(v);
}

std::optional<std::string> text_of(const json& report, const char* key) {
  auto it = report.find(key);
  if (it == report.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Nearest whole millisecond; nothing measurable below zero, the largest count beyond it.
uint64_t rounded_ms(double ms) {
  // Written as a negation so that NaN, for which every comparison is false, also gives 0.
  if (!(ms > 0)) return 0;
  const double r = std::round(ms);
  // The bound is 2^64, which a double holds exactly. Converting a value at or above it to uint64_t
  // would be undefined behaviour.
  if (r >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(r);
}

void add_u32(uint32_t& into, uint64_t n) {
  // The sum is formed in 64 bits so that it cannot wrap, then held at the 32-bit maximum:
  // 4294967290 + 10 gives 4294967295.
  const uint64_t sum = uint64_t{into} + static_cast<uint32_t>(n);
  into = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

// The first `n` characters of a UTF-8 text.
std::string first_chars(const std::string& text, size_t n) {
  size_t i = 0, chars = 0;
  while (i < text.size() && chars < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length of the character; a stray continuation byte counts as one
    // character of one byte. For "aé" followed by more text and n = 2, the steps are 1 and 2, so 3
    // bytes are kept. The min below stops a truncated last character from carrying the index past
    // the end.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    i += std::min(len, text.size() - i);
    ++chars;
  }
  return text.substr(0, i);
}

}  // namespace

std::string classify_fail_reason(const std::string& error) {
  std::string t = error;
  for (char& c : t) {
    // Only ASCII letters are lowered, which leaves the bytes of the Chinese words intact for the
    // search.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  auto has = [&t](std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&t](const char* w) { return t.find(w) != std::string::npos; });
  };
  // The first group that matches wins, so the order matters: "Connect timeout" contains both
  // "timeout" and "connect" and is reported as "timeout".
  if (has({"unavailable", "未找到", "need_download"})) return "model_load";
  if (has({"timeout", "超时"})) return "timeout";
  if (has({"quota", "额度", "limit"})) return "quota";
  if (has({"network", "网络", "connect"})) return "network";
  return "other";
}

void track_feature_call(const json& report) {
  if (!consent_given()) return;
  // When the state cannot be had the report is dropped; statistics may miss a call but do not hold
  // up the feature.
  auto st = try_lock_state("track_feature_call");
  if (!st) return;
  if (!report.is_object()) return;
  const auto feature = text_of(report, "feature");
  if (!feature) return;
  // The first report of a feature creates its entry here.
  FeatureStats& f = (*st)->features[*feature];
  saturating_inc(f.calls);
  if (text_of(report, "result") == std::optional<std::string>("success")) saturating_inc(f.successes);
  if (auto v = count_of(report, "latency_ms")) {
    // Tested before adding, because the unsigned sum would otherwise wrap to a small total and
    // spoil the average.
    f.total_latency_ms = f.total_latency_ms > UINT64_MAX - *v ? UINT64_MAX : f.total_latency_ms + *v;
  }
  if (auto v = count_of(report, "input_px")) f.max_input_px = std::max(f.max_input_px, *v);
  // A successful run carries a null fail_reason, which text_of treats as absent.
  if (auto v = text_of(report, "fail_reason"); v && !v->empty()) add_distinct(f.fail_reasons, *v);
  if (*feature == "qr") {
    if (auto v = count_of(report, "qr_code_count")) add_u32(f.total_qr_codes, *v);
  } else if (*feature == "cutout") {
    if (auto v = text_of(report, "cutout_model")) f.cutout_model = *v;
  } else if (*feature == "ocr") {
    if (auto v = count_of(report, "ocr_line_count")) f.max_lines = std::max(f.max_lines, static_cast<uint32_t>(*v));
  } else if (*feature == "translate") {
    if (auto v = text_of(report, "tr_provider"); v && !v->empty()) add_distinct(f.tr_providers, *v);
    if (auto v = text_of(report, "tr_lang_pair"); v && !v->empty()) add_distinct(f.tr_lang_pairs, *v);
  }
}

json feature_run_report(const FeatureRun& run, const Status& error, std::chrono::steady_clock::time_point now) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - run.started).count();
  // The run's own keys go in first, so the standard keys set below replace any of the same name.
  // An extra that is not an object is ignored.
  json report = run.extra.is_object() ? run.extra : json::object();
  report["feature"] = run.feature;
  report["result"] = error ? "fail" : "success";
  // A clock value earlier than the start gives 0. A span of 1999.9 ms is reported as 1999 when
  // taken from the clock, but as 2000 when the run measured it itself.
  report["latency_ms"] = run.measured_ms ? rounded_ms(*run.measured_ms) : static_cast<uint64_t>(std::max<int64_t>(elapsed, 0));
  report["input_px"] = run.input_px;
  if (error) report["fail_reason"] = run.fail_reason.empty() ? classify_fail_reason(*error) : run.fail_reason;
  else report["fail_reason"] = nullptr;
  return report;
}

void report_feature_run(const FeatureRun& run, const Status& error) {
  if (!consent_given()) return;
  track_feature_call(feature_run_report(run, error, std::chrono::steady_clock::now()));
}

void record_capture(const std::string& region_kind, const std::string& source, const std::string& result,
                    uint32_t width, uint32_t height) {
  if (!consent_given()) return;
  auto st = try_lock_state("record_capture");
  if (!st) return;
  auto& s = **st;
  // A failed capture still adds its region, source and size below. The capture total is not raised
  // here.
  if (result != "success") saturating_inc(s.capture_failures);
  add_distinct(s.regions, region_kind);
  add_distinct(s.sources, source);
  // Width and height are tracked separately: captures of 1920x400 and 300x1080 give 1920 and 1080,
  // a size that no single capture had.
  s.max_w = std::max(s.max_w, width);
  s.max_h = std::max(s.max_h, height);
}

void report_app_error(bool have_app, const std::string& kind, const std::string& module, const std::string& stage,
                      const std::string& message) {
  // queue_panic_note passes true, as its error belongs to the previous run and must not depend on
  // the readiness of this one.
  if (!have_app && !app_ready()) return;
  // The folder is hidden before the text is cut; a cut in the middle of a path could keep it from
  // being recognised.
  const std::string scrubbed = logging::redact_user_dir(utf8::lossy(message));
  record_event("app_error", json{{"kind", kind}, {"module", module}, {"stage", stage},
                                 {"message", first_chars(scrubbed, kMessageChars)}});
}

void vps_track(const std::string& name, const json& props) {
  if (!props.is_object()) return;
  if (name == "feature_call") {
    track_feature_call(props);
  } else if (name == "perf_sample") {
    record_event("perf_sample", props);
  }
}

json json_array_of_texts(const std::vector<std::string>& texts) {
  json a = json::array();
  for (const auto& t : texts) a.push_back(t);
  return a;
}

void build_summaries(const std::string& base_url, bool force) {
  // Events are collected here while the state is held and queued after the block ends, because
  // drain_and_send asks for the same state itself.
  std::vector<std::pair<std::string, json>> built;
  {
    auto st = try_lock_state("build_summaries");
    if (!st) return;
    auto& s = **st;
    const auto now = std::chrono::steady_clock::now();
    if (!force) {
      // The first unforced call only starts the clock, so the first regular summary comes at least
      // 7200 seconds later.
      if (!s.last_summary_time) {
        s.last_summary_time = now;
        return;
      }
      if (now < *s.last_summary_time || now - *s.last_summary_time < kSummaryEvery) return;
    }
    // The capture count is a running total and the mark is the total last reported. With mark 5
    // and total 8 the event carries 8, not 3, and the mark becomes 8; failures, saved count and
    // largest sizes start again from zero. Without a new capture, they stay for a later summary.
    if (s.capture_count > s.summary_mark) {
      built.emplace_back("media_capture",
                         json{{"kind", "screenshot_summary"}, {"count", s.capture_count}, {"max_w", s.max_w},
                              {"max_h", s.max_h}, {"regions", json_array_of_texts(s.regions)},
                              {"sources", json_array_of_texts(s.sources)},
                              {"save_dir_kinds", json_array_of_texts(s.save_dir_kinds)},
                              {"failures", s.capture_failures}, {"saved_count", s.saved_count}});
      s.regions.clear();
      s.sources.clear();
      s.save_dir_kinds.clear();
      s.summary_mark = s.capture_count;
      s.capture_failures = s.saved_count = s.max_w = s.max_h = 0;
    }
    std::map<std::string, SettingChange> changes;
    // The swap takes the pending changes out and leaves an empty map, so each change is reported
    // once.
    changes.swap(s.pending_setting_changes);
    for (const auto& [key, c] : changes) {
      built.emplace_back("setting_changed", json{{"setting_key", c.setting_key}, {"old_value", c.old_value},
                                                 {"new_value", c.new_value}, {"is_default", c.is_default}});
    }
    std::map<std::string, FeatureStats> features;
    features.swap(s.features);
    for (const auto& [name, f] : features) {
      // Also guards the division below, which drops the fraction: 1000 ms over 3 calls gives 333.
      if (f.calls == 0) continue;
      json p{{"feature", name}, {"kind", "feature_call_summary"}, {"calls", f.calls}, {"successes", f.successes},
             {"avg_latency_ms", f.total_latency_ms / f.calls}, {"max_input_px", f.max_input_px}};
      if (f.max_lines != 0) p["max_lines"] = f.max_lines;
      if (!f.fail_reasons.empty()) p["fail_reasons"] = json_array_of_texts(f.fail_reasons);
      if (!f.tr_providers.empty()) p["tr_providers"] = json_array_of_texts(f.tr_providers);
      if (!f.tr_lang_pairs.empty()) p["tr_lang_pairs"] = json_array_of_texts(f.tr_lang_pairs);
      if (!f.cutout_model.empty()) p["cutout_model"] = f.cutout_model;
      if (f.total_qr_codes != 0) p["total_qr_codes"] = f.total_qr_codes;
      built.emplace_back("feature_call", std::move(p));
    }
    s.last_summary_time = now;
  }
  // The statistics have already been taken out by now, so without consent they are discarded and
  // not kept for later.
  if (!consent_given()) return;
  for (auto& [name, props] : built) enqueue_event(new_event(name, std::move(props)));
  if (!built.empty()) drain_and_send(base_url);
}

}  // namespace telemetry_vps
