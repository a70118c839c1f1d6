/*
 * Connects the log commands to the logging setup and the settings file. Level texts pass through
 * the same parser on reading and on writing, so pages and settings deal in canonical names only.
 */
#include "bridge/log_commands.h"

#include <spdlog/spdlog.h>

#include "logging/levels.h"
#include "logging/log_dir.h"
#include "logging/logging.h"
#include "platform/file_browser.h"
#include "platform/fs.h"
#include "settings/settings_file.h"

namespace bridge {

Result<nlohmann::json> get_log_level() {
  settings::Settings s = settings::load_settings();
  return nlohmann::json(logging::level_name(logging::parse_log_level(s.log_level)));
}

Status set_log_level(const std::string& level) {
  const char* name = logging::level_name(logging::parse_log_level(level));
  // With no filter installed there is nothing to switch, and the new level is only stored.
  if (logging::filter_installed()) {
    logging::apply_filter(logging::filter_for_level(logging::parse_log_level(level)));
    spdlog::info("[日志] 级别切换为「{}」", name);
  }
  return settings::update_settings([&](settings::Settings& s) { s.log_level = name; });
}

Status dbg_log(const std::string& msg, const std::optional<std::string>& level) {
  auto lvl = spdlog::level::info;
  if (level) {
    if (*level == "trace") lvl = spdlog::level::trace;
    else if (*level == "debug") lvl = spdlog::level::debug;
    else if (*level == "warn") lvl = spdlog::level::warn;
    else if (*level == "error") lvl = spdlog::level::err;
  }
  // The page's text goes in as an argument, never as the format string, so braces in it are logged
  // as they stand.
  logging::target("frontend")->log(lvl, "{}", msg);
  return kOk;
}

Status open_log_dir() {
  std::filesystem::path folder = logging::log_dir();
  platform::create_dirs(folder);
  if (auto err = platform::open_folder(folder)) return "打开日志目录失败: " + *err;
  return kOk;
}

}  // namespace bridge
