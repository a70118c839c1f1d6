/*
 * Runs the whole erase path, from Base64 input to decoded PNG, on tiny ONNX graphs written where
 * the model is looked up. A blackout graph makes erased pixels checkable as zero, while constant
 * graphs force chosen output shapes and values. The other tests cover the error texts, the
 * telemetry and the missing model, which is the state until a test calls install.
 */
#include "erase/inpaint.h"

#include <gtest/gtest.h>

#include "support/telemetry_probe.h"
#include "support/ai_fixture.h"
#include "platform/picture_codec.h"
#include "support/onnx_model.h"

using namespace onnx_model;

namespace {

// The sides differ so that swapping width and height would show. The picture has 32 pixels, hence
// the 96 values in the size texts below.
constexpr uint32_t kW = 8, kH = 4;

// The input names and the byte type must match what run_inpaint feeds to the session.
const ValueInfo kImage{"image", kUint8, {{1}, {3}, kFree, kFree}};
const ValueInfo kMask{"mask", kUint8, {{1}, {1}, kFree, kFree}};

// Keeps the picture where the mask tensor says 255 and blacks it out where it says 0.
Graph blackout_graph() {
  Graph g;
  float scale = 255.0f;
  g.initializers.push_back(tensor("scale", kFloat, {}, std::string(reinterpret_cast<char*>(&scale), 4)));
  // The arithmetic is done in float because 14 * 255 does not fit a byte: 14 * 255 / 255 gives 14
  // again, and 14 * 0 / 255 gives 0. Mul broadcasts the single mask plane over the three colour
  // planes.
  g.nodes = {{"Cast", {"image"}, {"image_f"}, {int_attribute("to", kFloat)}},
             {"Cast", {"mask"}, {"mask_f"}, {int_attribute("to", kFloat)}},
             {"Mul", {"image_f", "mask_f"}, {"kept"}, {}},
             {"Div", {"kept", "scale"}, {"kept_f"}, {}},
             {"Cast", {"kept_f"}, {"out"}, {int_attribute("to", kUint8)}}};
  g.inputs = {kImage, kMask};
  g.outputs = {{"out", kUint8, {{1}, {3}, kFree, kFree}}};
  return g;
}

// RGBA with an alpha of its own, which the answer drops.
std::string picture() {
  std::string px;
  // Red runs from 10 to 41, a different value for each pixel, so a shifted or swapped pixel is
  // noticed. No colour is 0, which keeps untouched pixels distinct from erased ones.
  for (uint32_t i = 0; i < kW * kH; ++i) px += std::string{char(10 + i), char(100), char(200), char(60)};
  return px;
}

// White where `erase(x, y)`, black elsewhere, as the pages draw it.
template <class F>
std::string mask(uint32_t w, uint32_t h, F erase) {
  std::string px;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) px += std::string(3, erase(x, y) ? char(255) : char(0));
  return png_base64(px, w, h, false);
}

class Inpaint : public ::testing::Test {
 protected:
  void install(const Graph& g) { write(fx_.resources() / erase::kModelRelative, g); }
  // Uses EXPECT and a default Picture on failure, because GoogleTest's fatal ASSERT macros work
  // only in functions that return void.
  platform::Picture run(const std::string& img, const std::string& m) {
    auto r = erase::run_inpaint(img, m);
    EXPECT_TRUE(r) << r.error();
    if (!r) return {};
    auto p = platform::decode_picture(*base64::decode(*r));
    return p ? *p : platform::Picture{};
  }
  void expect_erased_where(const platform::Picture& out, const std::function<bool(uint32_t, uint32_t)>& erased) {
    ASSERT_EQ(out.width, kW);
    ASSERT_EQ(out.height, kH);
    ASSERT_TRUE(out.has_alpha);
    const std::string in = picture();
    for (uint32_t y = 0; y < kH; ++y) {
      for (uint32_t x = 0; x < kW; ++x) {
        const size_t i = (size_t(y) * kW + x) * 4;
        for (size_t c = 0; c < 3; ++c) {
          ASSERT_EQ(out.pixels[i + c], erased(x, y) ? 0 : uint8_t(in[i + c])) << x << "," << y;
        }
        ASSERT_EQ(out.pixels[i + 3], 255);
      }
    }
  }
  AiFixture fx_;
};

TEST_F(Inpaint, MaskedAreaIsRepaintedAndTheRestKept) {
  install(blackout_graph());
  // Columns 2 to 4 and rows 1 to 3. The block is off centre, so a mirrored or transposed mask
  // would fail.
  auto erased = [](uint32_t x, uint32_t y) { return x >= 2 && x < 5 && y >= 1; };
  expect_erased_where(run(png_base64(picture(), kW, kH, true), mask(kW, kH, erased)), erased);
}

TEST_F(Inpaint, MaskOfAnotherSizeIsScaledToThePicture) {
  install(blackout_graph());
  // Stretched from 2 to 8 columns, the white left pixel covers columns 0 to 3, which is the x < kW
  // / 2 expected below.
  auto out = run(png_base64(picture(), kW, kH, true), mask(2, 1, [](uint32_t x, uint32_t) { return x == 0; }));
  expect_erased_where(out, [](uint32_t x, uint32_t) { return x < kW / 2; });
}

TEST_F(Inpaint, SmallerOutputIsScaledBackToThePictureSize) {
  // With one value everywhere, enlarging the 2x2 output to 8x4 must give 77 again, whatever
  // weights the scaling uses.
  install(constant_graph({kImage, kMask}, kUint8, {1, 3, 2, 2}, 77));
  auto out = run(png_base64(picture(), kW, kH, true), mask(kW, kH, [](uint32_t, uint32_t) { return false; }));
  ASSERT_EQ(out.width, kW);
  for (size_t i = 0; i < size_t(kW) * kH; ++i) ASSERT_EQ(out.pixels[i * 4], 77);
}

TEST_F(Inpaint, RefusalsCarryTheirTexts) {
  install(blackout_graph());
  const std::string img = png_base64(picture(), kW, kH, true);
  const std::string m = mask(kW, kH, [](uint32_t, uint32_t) { return true; });
  // Valid Base64 of bytes that are no picture, so it passes the first decoding and fails at the
  // second.
  const std::string junk = base64::encode("no picture in here");
  // The first case has both texts malformed and expects the picture's error, which fixes the order
  // of the checks.
  struct Case {
    std::string img, mask, expected_prefix;
  } cases[] = {
      {"not base64!", "also not!", "原图 base64 解码失败: "},
      {img, m + "=", "蒙版 base64 解码失败: "},
      {junk, m, "解码原图失败: "},
      {img, junk, "解码蒙版失败: "},
  };
  for (const auto& c : cases) {
    auto r = erase::run_inpaint(c.img, c.mask);
    ASSERT_FALSE(r) << c.expected_prefix;
    // rfind with position 0 can match only at the start, so this is a prefix test; the codec's own
    // words after it are left open.
    EXPECT_EQ(r.error().rfind(c.expected_prefix, 0), 0u) << r.error();
  }
}

TEST_F(Inpaint, OutputsWithoutRoomForThePictureFailWithTheSizeText) {
  const std::string img = png_base64(picture(), kW, kH, true);
  const std::string m = mask(kW, kH, [](uint32_t, uint32_t) { return true; });
  struct Case {
    std::vector<int64_t> shape;
    std::string expected;
  } cases[] = {
      {{1, 3, 0, 4}, "输出尺寸异常: 0 < 96"},     // an empty side, nothing to scale back
      {{12}, "输出尺寸异常: 12 < 96"},            // not 4-D: read as the picture's size
      {{1, 1, 4, 8}, "输出尺寸异常: 32 < 96"},    // one plane where three are needed
  };
  for (const auto& c : cases) {
    install(constant_graph({kImage, kMask}, kUint8, c.shape, 1));
    auto r = erase::run_inpaint(img, m);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST_F(Inpaint, EveryRunIsReportedOnlyWithConsent) {
  const std::string img = png_base64(picture(), kW, kH, true);
  const std::string m = mask(kW, kH, [](uint32_t x, uint32_t) { return x < 2; });
  {
    TelemetryProbe probe(true);
    // The failed call is made first, so the counts below must hold one failure and one success.
    ASSERT_FALSE(erase::run_inpaint(img, m));  // no model yet
    install(blackout_graph());
    ASSERT_TRUE(erase::run_inpaint(img, m));
    auto features = probe.features();
    ASSERT_EQ(features.count("ai_erase"), 1u);
    const auto& f = features["ai_erase"];
    EXPECT_EQ(f.calls, 2u);
    EXPECT_EQ(f.successes, 1u);
    // The size is in pixels, 8 * 4 = 32, not in bytes.
    EXPECT_EQ(f.max_input_px, uint64_t{kW} * kH);
    EXPECT_EQ(f.fail_reasons, std::vector<std::string>{"other"});
  }
  // The first probe ended with its block, so this one starts alone; the model installed there is
  // still in place.
  TelemetryProbe without_consent(false);
  ASSERT_TRUE(erase::run_inpaint(img, m));
  EXPECT_TRUE(without_consent.features().empty());
}

TEST_F(Inpaint, MissingModelIsReportedForThePages) {
  auto r = erase::run_inpaint(png_base64(picture(), kW, kH, true), mask(kW, kH, [](uint32_t, uint32_t) { return true; }));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), erase::kModelMissingText);
}

}  // namespace
