#pragma once
// Where the files that come with the program are looked for: the run-time resource folder
// first, then the executable's own folder (a copy placed beside the program).
#include <filesystem>
#include <optional>

namespace onnx_runtime {

// The first existing candidate for `relative` (e.g. "cutout/u2netp.onnx"), or none.
std::optional<std::filesystem::path> find_resource(const std::filesystem::path& relative);

}  // namespace onnx_runtime
