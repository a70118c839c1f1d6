#pragma once
// The user's log level, the filter each level stands for, and the process-wide filter
// that can be replaced while the program runs. Targets are spdlog logger names: the
// program's own lines use the default logger, page lines "frontend", panics "panic",
// native crashes "crash"; the HTTP client logs under "http".
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/common.h>

namespace logging {

enum class LogLevel { Off, Minimal, Standard, Verbose };

// Any text to a level: trimmed, ASCII lower-cased, then "off"/"none"/"关闭", "warn"/
// "minimal"/"精简", "trace"/"debug"/"verbose"/"详细"; everything else is Standard.
LogLevel parse_log_level(std::string_view text);
const char* level_name(LogLevel level);

// Which levels pass, overall and for named targets.
struct Filter {
  spdlog::level::level_enum fallback = spdlog::level::info;
  std::map<std::string, spdlog::level::level_enum> targets;
  bool operator==(const Filter&) const = default;
};

// The targets held at warnings in Verbose: the network stack is too chatty below that.
inline constexpr const char* kNetworkTargets[] = {"http"};

Filter filter_for_level(LogLevel level);

// The directives of the standard filter variable (SPDLOG_LEVEL): comma-separated items,
// each a level ("debug") or a target and a level ("frontend=warn"). Answers nothing when
// there is no directive or any of them does not parse.
std::optional<Filter> parse_filter(std::string_view directives);
inline constexpr const char* kFilterVariable = "SPDLOG_LEVEL";

// The level a target gets under a filter.
spdlog::level::level_enum level_for(const Filter& filter, const std::string& target);

// Replaces the active filter for every logger, present and future. The first call fills
// the filter slot; `filter_installed` tells whether that happened.
void apply_filter(const Filter& filter);
bool filter_installed();
// Whether error lines of the "crash" target pass the active filter; safe in a crash handler.
bool crash_errors_pass();
// A copy of the active filter (the default filter before the first `apply_filter`).
Filter active_filter();

}  // namespace logging
