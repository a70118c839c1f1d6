/*
 * Runs remove_background end to end with small crafted models, so the expected alpha can be worked
 * out by hand. install writes a graph under the file name of u2netp and selects it, and answer_of
 * sends a request and decodes the PNG that comes back. A constant graph exercises the flat map and
 * the size checks, while an identity graph turns the picture's red channel into the map. The
 * remaining tests cover refusals, missing or broken model files and usage reports.
 */
#include "cutout/remove_background.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/ai_fixture.h"
#include "cutout/catalogue.h"
#include "platform/picture_codec.h"
#include "support/onnx_model.h"
#include "support/telemetry_probe.h"

namespace fs = std::filesystem;
using namespace onnx_model;

namespace {

// Unequal sides, so a mix-up of width and height would show.
constexpr uint32_t kW = 40, kH = 20;

// Left half bright red, right half dark, with an alpha of their own that the answer replaces.
std::string two_halves() {
  std::string px;
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      if (x < kW / 2) px += std::string{char(255), char(10), char(20), char(100)};
      else px += std::string{char(0), char(30), char(40), char(200)};
    }
  }
  return px;
}

// Matches the {1, 3, side, side} tensor that run builds for a side of 320.
const ValueInfo kInput{"input", kFloat, {{1}, {3}, {320}, {320}}};

class RemoveBackground : public ::testing::Test {
 protected:
  // The crafted model stands in for u2netp (input side 320), which is then selected.
  void install(const Graph& g) {
    // Written before the selection, because set_model refuses a model whose file is absent.
    write(fx_.resources() / "cutout" / "u2netp.onnx", g);
    ASSERT_EQ(cutout::set_model("u2netp"), kOk);
  }
  platform::Picture answer_of(const std::string& request) {
    auto r = cutout::remove_background(request);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // hence the explicit early return.
    EXPECT_TRUE(r) << r.error();
    if (!r) return {};
    auto picture = platform::decode_picture(*base64::decode(*r));
    EXPECT_TRUE(picture);
    return picture ? *picture : platform::Picture{};
  }
  AiFixture fx_;
};

TEST_F(RemoveBackground, ConstantMapKeepsSizeAndColourAndClearsAlpha) {
  // Highest and lowest are both 0.5, so every value minus the lowest is 0 and the mask is 0
  // throughout.
  install(constant_graph({kInput}, kFloat, {1, 1, 320, 320}, 0.5));
  const std::string px = two_halves();
  auto out = answer_of(png_base64(px, kW, kH, true));
  ASSERT_EQ(out.width, kW);
  ASSERT_EQ(out.height, kH);
  ASSERT_TRUE(out.has_alpha);
  for (size_t i = 0; i < size_t(kW) * kH; ++i) {
    // Exact equality holds because the colours bypass the resizing to 320 × 320 and back.
    for (size_t c = 0; c < 3; ++c) ASSERT_EQ(out.pixels[i * 4 + c], uint8_t(px[i * 4 + c])) << i;
    ASSERT_EQ(out.pixels[i * 4 + 3], 0) << i;
  }
}

TEST_F(RemoveBackground, ForegroundMapBecomesTheAlpha) {
  // The model answers its input: the first plane, the normalised red channel, is the map.
  Graph g;
  g.nodes.push_back({"Identity", {"input"}, {"out"}, {}});
  g.inputs = {kInput};
  // The output has three planes, 307200 values, of which the first 102400 are used as the map.
  g.outputs = {{"out", kFloat, {{1}, {3}, {320}, {320}}}};
  install(g);
  std::string rgb;
  for (size_t i = 0; i < size_t(kW) * kH; ++i) {
    // Takes three of every four bytes, which gives a picture without alpha, the case to_rgb passes
    // through unchanged.
    const std::string px = two_halves().substr(i * 4, 3);
    rgb += px;
  }
  auto out = answer_of(png_base64(rgb, kW, kH, false));
  ASSERT_EQ(out.width, kW);
  for (uint32_t y = 0; y < kH; ++y) {
    // Columns 0 and 5 lie well inside the red half, 34 and 39 well inside the dark one. Red 255 is
    // the map's highest value and red 0 its lowest, so alpha is 255 and 0; columns near the edge
    // at 20 would blend.
    EXPECT_EQ(out.pixels[(size_t(y) * kW + 0) * 4 + 3], 255) << y;
    EXPECT_EQ(out.pixels[(size_t(y) * kW + 5) * 4 + 3], 255) << y;
    EXPECT_EQ(out.pixels[(size_t(y) * kW + 34) * 4 + 3], 0) << y;
    EXPECT_EQ(out.pixels[(size_t(y) * kW + kW - 1) * 4 + 3], 0) << y;
  }
}

TEST_F(RemoveBackground, OnePixelPictureComesBackOnePixel) {
  // The single pixel is stretched to 320 × 320 and the mask shrunk back to 1 × 1. The constant map
  // gives alpha 0, as above.
  install(constant_graph({kInput}, kFloat, {1, 1, 320, 320}, 1));
  auto out = answer_of(png_base64(std::string{char(1), char(2), char(3)}, 1, 1, false));
  EXPECT_EQ(out.width, 1u);
  EXPECT_EQ(out.pixels, (std::vector<uint8_t>{1, 2, 3, 0}));
}

TEST_F(RemoveBackground, RefusalsCarryTheirTexts) {
  // 1 × 1 × 10 × 100 gives 1000 values where 320 × 320 = 102400 are needed. Only the first case
  // gets as far as running the model; the others stop at decoding.
  install(constant_graph({kInput}, kFloat, {1, 1, 10, 100}, 1));
  const std::string good = png_base64(two_halves(), kW, kH, true);
  struct Case {
    std::string request, expected_prefix;
  } cases[] = {
      {good, "输出尺寸异常: 1000 < 102400"},
      {"data:image/png;base64," + good, "base64 解码失败: "},
      {good.substr(0, good.size() - 1), "base64 解码失败: "},
      {base64::encode("these bytes are no picture"), "解码图片失败: "},
  };
  for (const auto& c : cases) {
    auto r = cutout::remove_background(c.request);
    ASSERT_FALSE(r) << c.expected_prefix;
    EXPECT_EQ(r.error().rfind(c.expected_prefix, 0), 0u) << r.error();
  }
}

TEST_F(RemoveBackground, SelectedModelWhoseFileWentAwayIsUnavailable) {
  install(constant_graph({kInput}, kFloat, {1, 1, 320, 320}, 0.5));
  // The selection outlives the file, so the absence is noticed by the check inside run.
  fs::remove(fx_.resources() / "cutout" / "u2netp.onnx");
  auto r = cutout::remove_background(png_base64(two_halves(), kW, kH, true));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), cutout::kModelMissingText);
}

TEST_F(RemoveBackground, EveryRunIsReportedWithItsModelOnlyWithConsent) {
  install(constant_graph({kInput}, kFloat, {1, 1, 320, 320}, 0.5));
  const std::string request = png_base64(two_halves(), kW, kH, true);
  {
    TelemetryProbe probe(true);
    ASSERT_TRUE(cutout::remove_background(request));
    // Taking the file away between the runs gives one success and one failure under the same
    // model.
    fs::remove(fx_.resources() / "cutout" / "u2netp.onnx");
    ASSERT_FALSE(cutout::remove_background(request));
    auto features = probe.features();
    ASSERT_EQ(features.count("cutout"), 1u);
    const auto& f = features["cutout"];
    EXPECT_EQ(f.calls, 2u);
    EXPECT_EQ(f.successes, 1u);
    // 40 × 20 = 800 pixels, the same input in both runs.
    EXPECT_EQ(f.max_input_px, uint64_t{kW} * kH);
    EXPECT_EQ(f.cutout_model, "u2netp");
    // The missing file is classed as a failure to load the model.
    EXPECT_EQ(f.fail_reasons, std::vector<std::string>{"model_load"});
  }
  TelemetryProbe without_consent(false);
  // The file is still gone, so the run fails, and without consent even a failure is not recorded.
  ASSERT_FALSE(cutout::remove_background(request));
  EXPECT_TRUE(without_consent.features().empty());
}

TEST_F(RemoveBackground, BrokenModelFileFailsToLoad) {
  write(fx_.resources() / "cutout" / "u2netp.onnx", Graph{});
  ASSERT_EQ(cutout::set_model("u2netp"), kOk);
  // Overwritten after the selection, so set_model sees a present file and the fault shows up when
  // the session is opened. run passes that error on without a prefix of its own.
  std::ofstream(fx_.resources() / "cutout" / "u2netp.onnx") << "not a model";
  auto r = cutout::remove_background(png_base64(two_halves(), kW, kH, true));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("加载模型失败: ", 0), 0u) << r.error();
}

}  // namespace
