#pragma once
// The save configuration: how a capture becomes a file (quality of lossy formats, the
// file-name template, whether the save dialog's extension is remembered, the quick-save and
// automatic-save folders and whether such saves are announced). The pages name, encode and
// write the files themselves; these commands read and change the settings behind them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace save_config {

// {quality, name_template, remember_ext, quick_dir, quick_dir_raw, quick_notify,
// auto_enabled, auto_dir, auto_dir_raw}; the folders resolved (and created when missing).
nlohmann::ordered_json get_save_config();

// The fields a page may change; absent ones stay as they are.
struct SaveConfigChange {
  std::optional<int32_t> quality;
  std::optional<std::string> name_template;
  std::optional<bool> remember_ext;
  std::optional<std::string> quick_dir;
  std::optional<bool> quick_notify;
  std::optional<bool> auto_enabled;
  std::optional<std::string> auto_dir;
};

// Quality is kept within -1 (automatic) and 100; a blank template is ignored.
Status set_save_config(const SaveConfigChange& change);

// After a save through the dialog: the template takes the chosen extension when the user
// wants extensions remembered. Failures are only logged.
void remember_save_ext(const std::string& ext);

// Back to the defaults; every other setting stays.
Status reset_save_config();

// The extension as remembered ("png", "jpg", "jpeg", "bmp", "webp"), or none for any other.
std::optional<std::string> normalised_ext(std::string_view ext);

// The template with its extension (the part after its last ".") replaced, or added.
std::string template_with_ext(const std::string& name_template, const std::string& ext);

}  // namespace save_config
