// The optimised graph the build leaves beside a model: used when it belongs to that very model
// file, and never standing in the way of the model when it does not load or no longer fits.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ort_session.h"
#include "support/temp_home.h"
#include "test_paths.h"

namespace glyphex {
namespace {

namespace fs = std::filesystem;
using test::fixtures;

// The shape a model answers for a 1 x 3 x 2 x 2 input: [1, 12] from flat.onnx, [] from
// scalar.onnx, which tells which of the two the session really ran.
std::vector<int64_t> answer_shape(const OrtRuntime& runtime, const std::string& model) {
  const SessionSettings settings(runtime);
  const OrtModel session(runtime, settings, model);
  std::vector<float> planar(12, 0.5f);
  return session.Run(planar, {1, 3, 2, 2}).shape;
}

// Saves scalar.onnx's optimised graph where `model` looks for its own, as the build step does.
void save_other_graph_for(const OrtRuntime& runtime, const std::string& model) {
  const SessionSettings settings(runtime, OptimisedModelPath(model));
  const OrtModel session(runtime, settings, (fixtures() / "scalar.onnx").string());
}

void set_mtime(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class OptimisedModel : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fixtures() / "flat.onnx", model_);
    set_mtime(model_, 1'700'000'000);
  }

  TempHome tmp_;
  OrtRuntime runtime_{"test"};
  const std::string model_ = (tmp_.root() / "model.onnx").string();
  const std::vector<int64_t> flat_shape_{1, 12};
  const std::vector<int64_t> scalar_shape_{};
};

TEST_F(OptimisedModel, TheGraphBesideTheModelIsTheOneThatRuns) {
  EXPECT_EQ(answer_shape(runtime_, model_), flat_shape_);
  save_other_graph_for(runtime_, model_);
  ASSERT_TRUE(fs::exists(OptimisedModelPath(model_)));
  // Runs from the mapped graph, which must outlive the session that reads its weights there.
  EXPECT_EQ(answer_shape(runtime_, model_), scalar_shape_);
}

TEST_F(OptimisedModel, AModelReplacedOrTouchedLaterRunsItself) {
  save_other_graph_for(runtime_, model_);
  const std::string saved = OptimisedModelPath(model_);

  set_mtime(model_, 1'700'000'001);
  EXPECT_NE(OptimisedModelPath(model_), saved);
  EXPECT_EQ(answer_shape(runtime_, model_), flat_shape_);

  // The same modification time but another size (int64.onnx is shorter) is another model too.
  set_mtime(model_, 1'700'000'000);
  ASSERT_EQ(OptimisedModelPath(model_), saved);
  fs::copy_file(fixtures() / "int64.onnx", model_, fs::copy_options::overwrite_existing);
  set_mtime(model_, 1'700'000'000);
  EXPECT_NE(OptimisedModelPath(model_), saved);
}

TEST_F(OptimisedModel, AGraphThatDoesNotLoadLeavesTheModelToRun) {
  for (const char* content : {"not a graph", ""}) {
    std::ofstream(OptimisedModelPath(model_), std::ios::trunc) << content;
    EXPECT_EQ(answer_shape(runtime_, model_), flat_shape_) << "graph: \"" << content << "\"";
  }
  fs::remove(OptimisedModelPath(model_));
  fs::create_directory(OptimisedModelPath(model_));
  EXPECT_EQ(answer_shape(runtime_, model_), flat_shape_) << "graph: a folder";
}

TEST_F(OptimisedModel, AModelThatCannotBeLookedAtHasNoGraphAndStillFailsAsBefore) {
  const std::string missing = (tmp_.root() / "missing.onnx").string();
  EXPECT_EQ(OptimisedModelPath(missing), "");
  const SessionSettings settings(runtime_);
  EXPECT_THROW(OrtModel(runtime_, settings, missing), OrtError);
}

}  // namespace
}  // namespace glyphex
