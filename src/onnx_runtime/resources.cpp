/*
 * Looks for a shipped file in each known base folder in turn; an unknown folder is left out, and a
 * failed existence check counts as absent instead of throwing.
 */
#include "onnx_runtime/resources.h"

#include <system_error>

#include "platform/folders.h"

namespace onnx_runtime {

namespace fs = std::filesystem;

std::optional<fs::path> find_resource(const fs::path& relative) {
  std::vector<fs::path> candidates;
  if (fs::path res = platform::resources_dir(); !res.empty()) candidates.push_back(res / relative);
  if (fs::path exe = platform::executable_path(); !exe.empty()) candidates.push_back(exe.parent_path() / relative);
  for (const fs::path& c : candidates) {
    std::error_code ec;
    if (fs::exists(c, ec)) return c;
  }
  return std::nullopt;
}

}  // namespace onnx_runtime
