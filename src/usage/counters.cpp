/*
 * Collects usage counts in one map in memory and moves them to a file and to the telemetry
 * channels. bump adds to the map, snapshot_to_disk copies it to the file, restore_from_disk adds
 * the file back after a restart, and drain_and_emit empties the map and sends what it held. One
 * mutex guards the map; it is released before file writes and network calls, so counting does not
 * wait for them. Consent is checked when counting, and its withdrawal clears both map and file.
 */
#include "usage/counters.h"

#include <chrono>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "platform/folders.h"
#include "platform/fs.h"
#include "tasks/tasks.h"
#include "telemetry/analytics.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/payload.h"
#include "telemetry_vps/reports.h"
#include "telemetry_vps/sender.h"

namespace usage {
namespace {

using Clock = std::chrono::steady_clock;

// `mu` guards `counters` only; `session_start` is set once and then just read, so session_seconds
// takes no lock.
struct UsageState {
  std::mutex mu;
  Counters counters;
  Clock::time_point session_start = Clock::now();
};

// At namespace scope, so the session starts with the process, not with the first count.
UsageState g_usage;

UsageState& state() { return g_usage; }

// A lock that cannot be taken stops the step with its message, never the program.
std::optional<std::unique_lock<std::mutex>> lock_usage(const std::string& step) {
  // The lock lasts as long as the returned optional, so callers must keep it in a variable while
  // they touch the map.
  try {
    return std::unique_lock<std::mutex>(state().mu);
  } catch (const std::system_error&) {
    spdlog::error("[usage] {} 时 Mutex 中毒", step);
    return std::nullopt;
  }
}

void write_persist(const Counters& counters, bool quiet) {
  auto path = usage_json_path();
  if (!path) return;
  // The atomic write is meant to keep a reader from meeting a half-written file, which
  // parse_persist would refuse as a whole.
  if (auto err = platform::write_file_atomic(*path, encode_persist(counters)); err && !quiet) {
    spdlog::warn("[usage] 写入 usage.json 失败: {}", *err);
  }
}

// Counts taken while the user agreed do not wait, in memory or in the file, for the switch to
// come on again. Without consent there is no file at all.
void forget_counts() {
  // The lock ends with this statement, before the file is removed.
  if (auto lock = lock_usage("forget_counts")) state().counters.clear();
  if (auto path = usage_json_path()) {
    std::error_code ec;
    std::filesystem::remove(*path, ec);
    if (ec) spdlog::warn("[usage] 删除 usage.json 失败: {}", ec.message());
  }
}

// Registers the callback during static initialization. g_usage stands earlier in this file and so
// is constructed before it; the bool exists only to carry the call.
[[maybe_unused]] const bool g_forgets = (telemetry_vps::on_consent_withdrawn(forget_counts), true);

}  // namespace

bool is_valid_key(const std::string& key) {
  for (const char* prefix : {"tool.", "feature.", "rec.", "tab.", "sub."}) {
    const std::string p(prefix);
    // No prefix is the start of another, so the first match decides and the loop need not go on
    // after it.
    if (key.rfind(p, 0) != 0) continue;
    const std::string rest = key.substr(p.size());
    if (rest.empty()) return false;
    for (char c : rest) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) return false;
    }
    return true;
  }
  return false;
}

void bump(const std::string& key) {
  if (!is_valid_key(key) || !telemetry_vps::consent_given()) return;
  auto lock = lock_usage("bump key={" + key + "}");
  if (!lock) return;
  auto& c = state().counters;
  // Known keys are looked up first, so a full map still counts them; only a new key meets the
  // limit.
  if (auto it = c.find(key); it != c.end()) {
    ++it->second;
  } else if (c.size() < kMaxKeys) {
    c.emplace(key, 1);
  } else {
    spdlog::warn("[usage] distinct key 达到上限 {}，忽略新 key: {}", kMaxKeys, key);
  }
}

uint64_t session_seconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - state().session_start).count());
}

std::optional<std::filesystem::path> usage_json_path() {
  auto dir = platform::config_dir();
  if (!dir) return std::nullopt;
  (void)platform::create_dirs(*dir);
  return *dir / "usage.json";
}

std::string encode_persist(const Counters& counters) {
  std::string out = "{\n  \"counters\": ";
  if (counters.empty()) {
    out += "{}";
  } else {
    out += "{";
    bool first = true;
    for (const auto& [key, count] : counters) {
      if (!first) out += ",";
      first = false;
      // The map is sorted, so equal counts give identical bytes; dump() adds the quotes and
      // escapes.
      out += "\n    " + nlohmann::json(key).dump() + ": " + std::to_string(count);
    }
    out += "\n  }";
  }
  out += "\n}";
  return out;
}

std::optional<Counters> parse_persist(const std::string& text) {
  // A repeated key must abandon the read, which the tree parser would hide.
  int counters_keys = 0;
  int depth = 0;
  auto watch = [&](int d, nlohmann::json::parse_event_t ev, nlohmann::json& parsed) {
    depth = d;
    // Depth 1 means a key of the outermost object; a "counters" nested deeper is not counted.
    if (ev == nlohmann::json::parse_event_t::key && d == 1 && parsed == "counters") ++counters_keys;
    return true;
  };
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text, watch);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  (void)depth;
  if (counters_keys != 1 || !doc.is_object()) return std::nullopt;
  // The key is known to exist here, so operator[] does not insert one.
  const auto& map = doc["counters"];
  if (!map.is_object()) return std::nullopt;
  Counters out;
  for (const auto& [key, value] : map.items()) {
    // The parser marks negative numbers as signed, and fractions or values above the 64-bit range
    // as floating point, so one such count refuses the whole file.
    if (!value.is_number_unsigned()) return std::nullopt;
    out[key] = value.get<uint64_t>();
  }
  return out;
}

void restore_from_disk() {
  auto path = usage_json_path();
  if (!path) return;
  std::error_code ec;
  if (!std::filesystem::exists(*path, ec)) return;
  auto text = platform::read_file(*path, platform::ReadLimits{1u << 20, std::chrono::seconds(5)});
  if (!text) return;
  auto restored = parse_persist(*text);
  if (!restored || restored->empty()) return;
  auto lock = lock_usage("load_pending");
  if (!lock) return;
  auto& c = state().counters;
  for (const auto& [key, count] : *restored) {
    if (!is_valid_key(key)) continue;
    // Counts are added to what memory holds, so calling this twice doubles the file's share. The
    // key limit is not applied here. The sum stops at UINT64_MAX: with UINT64_MAX - 1 held, adding
    // 5 gives UINT64_MAX and does not wrap to a small number.
    uint64_t& held = c[key];
    held = held > UINT64_MAX - count ? UINT64_MAX : held + count;
  }
  spdlog::debug("[usage] 从磁盘恢复 {} 条 pending 计数", c.size());
}

void snapshot_to_disk() {
  Counters copy;
  {
    auto lock = lock_usage("snapshot_to_disk");
    if (!lock) return;
    copy = state().counters;
  }
  write_persist(copy, false);
}

void drain_and_emit() {
  Counters drained;
  {
    auto lock = lock_usage("drain_and_emit");
    if (!lock) return;
    // Swapping under the lock takes each count exactly once; uses counted during the sending land
    // in the new, empty map and wait for the next drain.
    drained.swap(state().counters);
  }
  // Returning here also leaves the file alone, so an idle drain creates none.
  if (drained.empty()) return;
  spdlog::debug("[usage] drain {} 条计数", drained.size());
  for (const auto& [key, count] : drained) {
    telemetry::analytics::send_event("usage_counter", nlohmann::json{{"key", key}, {"count", count}});
  }
  if (auto base = telemetry_vps::ingest_base_url()) {
    // Taken once, so a drain that runs past midnight still reports under one date.
    const std::string stat_date = telemetry_vps::today();
    std::vector<telemetry_vps::UsageEntry> entries;
    for (const auto& [key, count] : drained) entries.push_back({stat_date, key, count});
    // 450 entries go out as 0..199, 200..399 and 400..449. The first failed request ends the loop,
    // and the entries left are not put back into the map.
    for (std::size_t at = 0; at < entries.size(); at += kUsageBatch) {
      auto payload = telemetry_vps::event_envelope();
      const auto end = std::min(entries.size(), at + kUsageBatch);
      payload.usage.assign(entries.begin() + long(at), entries.begin() + long(end));
      if (telemetry_vps::send_ingest(*base, payload)) break;
    }
    telemetry_vps::send_daily_active(session_seconds());
  }
  // Emptied so that the next start does not restore, and send again, counts that were already
  // drained.
  write_persist({}, true);
}

void run_usage_thread() {
  if (telemetry_vps::consent_given()) restore_from_disk();
  int cycle = 0;
  while (tasks::background_sleep(telemetry_vps::usage_period())) {
    // Saved before the network work, so a crash during it loses only the uses counted since this
    // point.
    if (telemetry_vps::consent_given()) snapshot_to_disk();
    if (auto base = telemetry_vps::ingest_base_url()) {
      telemetry_vps::drain_and_send(*base);
      telemetry_vps::build_summaries(*base, false);
    }
    // Rounds 1 to 23 only raise the counter; round 24 finds it at 23, drains and starts over.
    if (cycle < 23) {
      ++cycle;
    } else {
      drain_and_emit();
      cycle = 0;
    }
  }
}

Counters snapshot() {
  std::lock_guard lock(state().mu);
  return state().counters;
}

void reset_for_test() {
  std::lock_guard lock(state().mu);
  state().counters.clear();
}

}  // namespace usage
