// Writes a small cut-out model for the end-to-end runs: it answers its input, so the
// foreground map is the picture's normalised red channel and the cut-out's alpha follows it.
//   vantrix_craft_cutout_model <file.onnx>
#include <iostream>

#include "support/onnx_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vantrix_craft_cutout_model <file.onnx>\n";
    return 2;
  }
  using namespace onnx_model;
  Graph g;
  g.nodes.push_back({"Identity", {"input"}, {"out"}, {}});
  g.inputs = {{"input", kFloat, {{1}, {3}, kFree, kFree}}};
  g.outputs = {{"out", kFloat, {{1}, {3}, kFree, kFree}}};
  write(argv[1], g);
  return 0;
}
