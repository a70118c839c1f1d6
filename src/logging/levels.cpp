/*
 * Turns level words and directive lists into a `Filter`, a fallback level plus overrides by logger
 * name, and puts it into force. Building a filter changes nothing by itself; `apply_filter` stores
 * a copy for `active_filter`, updates the flags and passes the levels to spdlog's registry. The
 * flags are atomics beside the mutex-guarded filter, so they can be read without taking the lock.
 */
#include "logging/levels.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <spdlog/details/registry.h>
#include <spdlog/spdlog.h>

namespace logging {
namespace {

// The result is a view into the caller's text and lives no longer than that text does.
std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Touches only A to Z, so the bytes of the Chinese level words pass through unchanged whatever the
// locale.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// An unknown word gives nothing instead of a default, which lets `parse_filter` refuse the text.
std::optional<spdlog::level::level_enum> directive_level(std::string_view text) {
  std::string t = ascii_lower(trim(text));
  using namespace spdlog::level;
  if (t == "trace") return trace;
  if (t == "debug") return debug;
  if (t == "info") return info;
  if (t == "warn" || t == "warning") return warn;
  if (t == "err" || t == "error") return err;
  if (t == "critical") return critical;
  if (t == "off") return off;
  return std::nullopt;
}

std::mutex g_mu;
Filter g_active;
std::atomic<bool> g_installed{false};
// True from the start, so crash errors pass before any filter is applied.
std::atomic<bool> g_crash_errors_pass{true};

}  // namespace

// Never fails: empty or unknown text gives Standard, and so does "info".
LogLevel parse_log_level(std::string_view text) {
  std::string t = ascii_lower(trim(text));
  if (t == "off" || t == "none" || t == "关闭") return LogLevel::Off;
  if (t == "warn" || t == "minimal" || t == "精简") return LogLevel::Minimal;
  if (t == "trace" || t == "debug" || t == "verbose" || t == "详细") return LogLevel::Verbose;
  return LogLevel::Standard;
}

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Off: return "off";
    case LogLevel::Minimal: return "minimal";
    case LogLevel::Standard: return "standard";
    case LogLevel::Verbose: return "verbose";
  }
  return "standard";
}

Filter filter_for_level(LogLevel level) {
  Filter f;
  switch (level) {
    case LogLevel::Off: f.fallback = spdlog::level::off; break;
    case LogLevel::Minimal: f.fallback = spdlog::level::warn; break;
    case LogLevel::Standard: f.fallback = spdlog::level::info; break;
    case LogLevel::Verbose:
      f.fallback = spdlog::level::trace;
      // Without these overrides the trace fallback would apply to the network loggers too; they
      // stay at warn.
      for (const char* target : kNetworkTargets) f.targets[target] = spdlog::level::warn;
      break;
  }
  return f;
}

// For "info, net=debug," the fallback becomes info, "net" gets debug, and the empty item after the
// last comma is skipped. A target named twice keeps its last level.
std::optional<Filter> parse_filter(std::string_view directives) {
  Filter f;
  bool any = false;
  while (true) {
    size_t comma = directives.find(',');
    std::string_view item = trim(directives.substr(0, comma));
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string_view::npos) {
        auto lvl = directive_level(item);
        if (!lvl) return std::nullopt;
        f.fallback = *lvl;
      } else {
        std::string_view target = trim(item.substr(0, eq));
        auto lvl = directive_level(item.substr(eq + 1));
        // One bad directive, such as "=debug" or "net=loud", refuses the whole text, not just that
        // item.
        if (target.empty() || !lvl) return std::nullopt;
        f.targets[std::string(target)] = *lvl;
      }
      any = true;
    }
    if (comma == std::string_view::npos) break;
    directives.remove_prefix(comma + 1);
  }
  // Text with nothing but commas and blanks is no filter, as opposed to a default one.
  if (!any) return std::nullopt;
  return f;
}

// Names match exactly: an entry for "net" does not cover "net.http", which gets the fallback.
spdlog::level::level_enum level_for(const Filter& filter, const std::string& target) {
  auto it = filter.targets.find(target);
  return it == filter.targets.end() ? filter.fallback : it->second;
}

void apply_filter(const Filter& filter) {
  {
    std::lock_guard lock(g_mu);
    g_active = filter;
    g_installed.store(true);
    // spdlog's levels rise with severity, so errors pass when the threshold is err or lower: true
    // for warn, false for critical and off.
    g_crash_errors_pass.store(level_for(filter, "crash") <= spdlog::level::err);
  }
  // The registry applies the levels to every registered logger now and to loggers that
  // are created through it later.
  spdlog::details::registry::log_levels levels(filter.targets.begin(), filter.targets.end());
  // `set_levels` wants a pointer to a non-const level, which the const filter cannot give.
  auto fallback = filter.fallback;
  spdlog::details::registry::instance().set_levels(std::move(levels), &fallback);
}

bool filter_installed() { return g_installed.load(); }

bool crash_errors_pass() { return g_crash_errors_pass.load(); }

Filter active_filter() {
  std::lock_guard lock(g_mu);
  return g_active;
}

}  // namespace logging
