// Build step: saves a model's graph with glyphex's full optimisation already applied, in the
// runtime's own format, beside the model where glyphex looks for it (OptimisedModelPath).
// glyphex then maps it and starts at once instead of parsing, optimising and copying the model
// at every run. The optimised layout fits this machine's processor only; glyphex uses it only
// on a processor with the same tag and loads the model itself everywhere else.
//   glyphex_optimise_model <model.onnx as installed in the bundle>
#include <filesystem>
#include <iostream>
#include <string>

#include "ort_session.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: glyphex_optimise_model <model.onnx>\n";
    return 2;
  }
  const std::string model = argv[1];
  const std::string target = glyphex::OptimisedModelPath(model);
  if (target.empty()) {
    std::cerr << "glyphex_optimise_model: cannot read " << model << "\n";
    return 1;
  }
  // Graphs of earlier versions of this model would only take room.
  const std::filesystem::path model_path(model);
  const std::string stem = model_path.filename().string() + ".";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(model_path.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > stem.size() + 4 && name.starts_with(stem) && name.ends_with(".ort")) {
      std::filesystem::remove(entry.path(), ec);
    }
  }
  try {
    const glyphex::OrtRuntime runtime("glyphex_optimise_model");
    // glyphex's own session settings, so the saved graph is the one it would build itself.
    const glyphex::SessionSettings settings(runtime, target);
    const glyphex::OrtModel session(runtime, settings, model);
  } catch (const std::exception& e) {
    std::cerr << "glyphex_optimise_model: " << model << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
