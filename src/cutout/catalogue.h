#pragma once
// The four background-removal models, where each one's file is, and which one is current.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace cutout {

struct CatalogueEntry {
  std::string id;
  std::string file;
  std::string url;
  std::string md5;  // lower-case hex
  std::string label;
  std::string size_text;
  uint32_t input_size = 0;  // side of the square model input
  std::array<float, 3> mean{};
  std::array<float, 3> std{};
  bool bundled = false;  // comes with the program among its resources
};

inline constexpr const char* kDefaultModel = "rmbg-14";
inline constexpr const char* kNeedDownloadText = "NEED_DOWNLOAD:该模型尚未下载";

// In their fixed order, the order of every look-up and of the listing.
const std::vector<CatalogueEntry>& catalogue();

// Exact, case-sensitive.
const CatalogueEntry* find_entry(std::string_view id);

std::string unknown_model_text(std::string_view id);

// A copy of `file` among the program's resources ("cutout"), or none.
std::optional<std::filesystem::path> resource_model_path(const std::string& file);

// Where the entry's file is, or where a download puts it: a copy in the user's models folder
// wins, then one among the resources; otherwise the models folder (created here), so that a
// built-in model missing from the resources can be downloaded rather than fail.
Result<std::filesystem::path> model_path(const CatalogueEntry& entry);

// The user's models folder, created when missing.
Result<std::filesystem::path> models_dir();

bool is_model_ready(const CatalogueEntry& entry);

// The selected id, else the stored setting when the catalogue knows it, else the default.
std::string current_model();

// Selects a present model and stores the choice.
Status set_model(const std::string& id);

// One {id, label, size_text, bundled, downloaded} per entry, in catalogue order.
nlohmann::ordered_json list_models();

Result<bool> is_model_ready_command(const std::string& id);

}  // namespace cutout
