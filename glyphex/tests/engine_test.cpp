/*
 * Runs the whole engine on real model files and fixture pictures: load the models, process a
 * picture, look at the lines. LoadModels must succeed before a picture is processed. A bad
 * dictionary or recognition file makes it return false and leaves the reason in LastError, while a
 * bad classifier is merely left off. An undecodable picture gives an empty result, but a detection
 * output of the wrong shape throws.
 */
#include "engine.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "image_io.h"
#include "ort_session.h"
#include "support/temp_home.h"
#include "test_paths.h"

namespace glyphex {
namespace {

using test::cls_model;
using test::det_model;
using test::dictionary;
using test::fixtures;
using test::rec_model;

TEST(OcrEngine, StartsWithoutModelsOnTheCpu) {
  OcrEngine engine;
  EXPECT_EQ(engine.Backend(), "CPU");
  EXPECT_FALSE(engine.ClsEnabled());
  EXPECT_EQ(engine.LastError(), "");
}

TEST(OcrEngine, AMissingDictionaryFailsTheLoad) {
  OcrEngine engine;
  EXPECT_FALSE(engine.LoadModels(det_model(), rec_model(), "/nonexistent/keys.txt", ""));
  EXPECT_EQ(engine.LastError(), "Cannot open dict: /nonexistent/keys.txt");
  TempHome tmp;  // a folder opens but does not read
  EXPECT_FALSE(engine.LoadModels(det_model(), rec_model(), tmp.root().string(), ""));
  EXPECT_EQ(engine.LastError(), "Cannot open dict: " + tmp.root().string());
}

// Reading a pipe would wait for a writer, and a device may never end.
TEST(OcrEngine, ADictionaryThatIsNoRegularFileFailsTheLoad) {
  TempHome tmp;
  const std::string pipe = (tmp.root() / "keys.txt").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Each path gets a new engine, so an error text left from the round before cannot satisfy the
  // check.
  for (const std::string& path : {pipe, std::string("/dev/null")}) {
    OcrEngine engine;
    EXPECT_FALSE(engine.LoadModels(det_model(), rec_model(), path, "")) << path;
    EXPECT_EQ(engine.LastError(), "Cannot open dict: " + path);
  }
}

TEST(OcrEngine, ARecognitionFileThatIsNoModelFailsTheLoad) {
  TempHome tmp;
  const std::string bogus = (tmp.root() / "rec.onnx").string();
  // The unnamed stream closes at the end of the statement, so the text is in the file before the
  // engine opens it.
  std::ofstream(bogus) << "not a model";
  OcrEngine engine;
  EXPECT_FALSE(engine.LoadModels(det_model(), bogus, dictionary(), ""));
  // rfind with position 0 tests for a prefix only; the rest of the text comes from ONNX Runtime.
  EXPECT_EQ(engine.LastError().rfind("ONNX Runtime error: ", 0), 0u) << engine.LastError();
}

TEST(OcrEngine, AClassifierThatDoesNotLoadIsLeftOff) {
  OcrEngine engine;
  // The dictionary also stands in as the classifier: a file that exists but is no model.
  ASSERT_TRUE(engine.LoadModels(det_model(), rec_model(), dictionary(), dictionary()));
  EXPECT_FALSE(engine.ClsEnabled());
  EXPECT_EQ(engine.LastError(), "");
}

TEST(OcrEngine, ReadsARenderedLineAndReportsItsBox) {
  OcrEngine engine;
  ASSERT_TRUE(engine.LoadModels(det_model(), rec_model(), dictionary(), cls_model()));
  EXPECT_TRUE(engine.ClsEnabled());
  const OcrResult result = engine.ProcessFile((fixtures() / "hello.png").string());
  ASSERT_EQ(result.lines.size(), 1u);
  const OcrLine& line = result.lines[0];
  EXPECT_EQ(line.text, "Hello 123");
  EXPECT_GT(line.confidence, 0.8f);
  EXPECT_LE(line.confidence, 1.0f);
  // The text is drawn from about (16, 20) to (170, 46) on a 240 x 64 picture.
  EXPECT_NEAR(line.x, 16, 8);
  // The tolerances leave room for the detector, whose box is grown around the text and cut to
  // whole pixels.
  EXPECT_NEAR(line.y, 20, 8);
  EXPECT_NEAR(line.x + line.w, 170, 12);
  EXPECT_NEAR(line.y + line.h, 48, 8);
  EXPECT_GT(result.inference_ms, 0.0);
  EXPECT_GT(result.memory_mb, 0u);
}

TEST(OcrEngine, APictureThatDoesNotDecodeGivesTheEmptyResult) {
  OcrEngine engine;
  ASSERT_TRUE(engine.LoadModels(det_model(), rec_model(), dictionary(), ""));
  const OcrResult result = engine.ProcessFile(dictionary());
  EXPECT_TRUE(result.lines.empty());
  EXPECT_EQ(result.inference_ms, 0.0);
  EXPECT_EQ(result.memory_mb, 0u);
}

TEST(OcrEngine, ADetectionOutputOfTheWrongShapeIsAnErrorNotARead) {
  OcrEngine engine;
  const std::string flat = (fixtures() / "flat.onnx").string();
  // Loading succeeds because the output shape is not checked until the model runs. Its
  // two-dimensional output is then refused, and ProcessImage lets the exception through to its
  // caller.
  ASSERT_TRUE(engine.LoadModels(flat, rec_model(), dictionary(), ""));
  const cv::Mat picture = LoadImageUtf8((fixtures() / "hello.png").string());
  EXPECT_THROW(engine.ProcessImage(picture), InferenceError);
}

}  // namespace
}  // namespace glyphex
