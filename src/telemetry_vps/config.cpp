#include "telemetry_vps/config.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "telemetry_vps/build_config.h"
#include "telemetry_vps/ingest_state.h"

namespace telemetry_vps {
namespace {

std::atomic<bool> g_consent{false};

struct Forgetters {
  std::mutex mu;
  std::vector<void (*)()> all;
};

// Built at its first use, which may come from another file's static initialisation.
Forgetters& forgetters() {
  static Forgetters f;
  return f;
}

// Test builds let their tests point the channels at a local server.
std::string value(const char* built_in, [[maybe_unused]] const char* test_var) {
#if VANTRIX_TELEMETRY_TEST_OVERRIDES
  if (const char* v = std::getenv(test_var)) return v;
#endif
  return built_in;
}

}  // namespace

std::optional<std::string> ingest_base_url() {
  std::string url = value(build_config::kIngestUrl, "VANTRIX_TEST_INGEST_URL");
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (url.empty()) return std::nullopt;
  return url;
}

std::string ingest_fallback_address() {
  return value(build_config::kIngestFallbackAddress, "VANTRIX_TEST_INGEST_FALLBACK_ADDRESS");
}
std::string ingest_token() { return value(build_config::kIngestToken, "VANTRIX_TEST_INGEST_TOKEN"); }
std::string ingest_signing_key() { return value(build_config::kIngestSigningKey, "VANTRIX_TEST_INGEST_SIGNING_KEY"); }
std::string analytics_url() { return value(build_config::kAnalyticsUrl, "VANTRIX_TEST_ANALYTICS_URL"); }
std::string analytics_key() { return value(build_config::kAnalyticsKey, "VANTRIX_TEST_ANALYTICS_KEY"); }
std::string test_ca_file() { return value("", "VANTRIX_TEST_TELEMETRY_CA"); }

std::chrono::seconds usage_period() {
  const std::string v = value("", "VANTRIX_TEST_USAGE_PERIOD_SECONDS");
  if (!v.empty()) {
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (end && *end == '\0' && n > 0) return std::chrono::seconds(n);
  }
  return std::chrono::seconds(600);
}

bool consent_given() { return g_consent.load(); }

void set_consent(bool on) {
  const bool was = g_consent.exchange(on);
  if (on && was) return;
  // What was gathered leaves only while the user agrees: turning the switch off drops it, and
  // turning it on starts from nothing, so nothing gathered while it was off is sent later.
  if (auto st = try_lock_state("set_consent")) forget_gathered(**st);
  if (on) return;  // nothing else gathers while the switch is off
  std::vector<void (*)()> all;
  {
    std::lock_guard lock(forgetters().mu);
    all = forgetters().all;
  }
  for (auto* forget : all) forget();
}

void on_consent_withdrawn(void (*forget)()) {
  std::lock_guard lock(forgetters().mu);
  forgetters().all.push_back(forget);
}

}  // namespace telemetry_vps
