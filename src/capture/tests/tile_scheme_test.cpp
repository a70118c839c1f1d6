/*
 * Drives tile requests from the query text to the status, headers and body, against a ShotBuffer
 * filled with a synthetic capture. Serving changes the record, because strips are marked as spent
 * and the pixels are finally let go, so the order of requests within a test matters. The fixture
 * stores a fresh capture before each of its tests.
 */
#include "capture/tile_scheme.h"

#include <gtest/gtest.h>

#include "capture/tiles.h"
#include "support/log_capture.h"

namespace capture {
namespace {

TEST(TileQuery, ReadsTheFirstValidValueOfEachKey) {
  // An invalid number leaves its key open, so abc is skipped and the later 7 counts. For kind the
  // first value wins even when it is empty. 18446744073709551616 is 2^64, one more than a uint64_t
  // can hold.
  struct Case {
    const char* query;
    std::optional<uint64_t> capture, index;
    const char* kind;
  } cases[] = {
      {"capture=5&kind=tile&index=2&t=1", 5, 2, "tile"},
      {"capture=abc&capture=7&index=+3", 7, 3, "tile"},
      {"capture=&index=1", std::nullopt, 1, "tile"},
      {"kind=&capture=1&index=0", 1, 0, ""},
      {"kind=full&kind=tile", std::nullopt, std::nullopt, "full"},
      {"capture=18446744073709551616&index=1", std::nullopt, 1, "tile"},  // overflows
      {"capture=%31&index=1", std::nullopt, 1, "tile"},                     // no percent-decoding
      {"capture&index=1&capture=4", 4, 1, "tile"},
      {"", std::nullopt, std::nullopt, "tile"},
  };
  for (const auto& c : cases) {
    auto q = parse_tile_query(c.query);
    EXPECT_EQ(q.capture, c.capture) << c.query;
    EXPECT_EQ(q.index, c.index) << c.query;
    EXPECT_EQ(q.kind, c.kind) << c.query;
  }
}

class TileSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override { store(9, 1920, 1081); }
  void store(uint64_t id, uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(size_t{w} * h * 4, 0x5a);
    // There must be one flag for each planned strip, because serve_tile answers 404 for an index
    // beyond the flags.
    shots.replace({std::vector<uint8_t>(plan_capture_tiles(w, h).size(), 0), id, PixelSource::owned(std::move(px)), w, h,
                   true});
  }
  int status(const std::string& q) { return serve_tile(shots, q).status; }
  bool has_pixels() {
    return shots.with([](ShotRecord& r) { return r.pixels != nullptr; });
  }
  LogCapture log;
  ShotBuffer shots;
};

TEST_F(TileSchemeTest, ServesEachStripOnceWithItsSizeAndHeaders) {
  // 1081 rows split into 270, 270, 270 and 271, so the last file is larger: 54 + 1920 × 271 × 4 =
  // 2081334 bytes.
  const uint64_t sizes[] = {2073654, 2073654, 2073654, 2081334};
  for (int i = 0; i < 4; ++i) {
    auto r = serve_tile(shots, "capture=9&kind=tile&index=" + std::to_string(i) + "&t=17");
    ASSERT_EQ(r.status, 200) << i;
    EXPECT_EQ(r.body.size(), sizes[i]) << i;
    EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{
                             {"Content-Type", "image/bmp"}, {"Access-Control-Allow-Origin", "*"}, {"Cache-Control", "no-store"}}));
    EXPECT_EQ(has_pixels(), i < 3) << "pixels go with the last strip";
  }
  EXPECT_EQ(status("capture=9&kind=tile&index=2"), 410);
}

TEST_F(TileSchemeTest, AnswersBadForeignAndSpentRequestsWithABareStatus) {
  EXPECT_EQ(status("capture=9&kind=full&index=0"), 400);
  EXPECT_EQ(status("capture=9&kind=tile"), 400);
  EXPECT_EQ(status("kind=tile&index=0"), 400);
  EXPECT_EQ(status("capture=8&kind=tile&index=0"), 404);
  EXPECT_EQ(status("capture=9&kind=tile&index=4"), 404);
  EXPECT_EQ(status("capture=9&kind=tile&index=1"), 200);
  EXPECT_EQ(status("capture=9&kind=tile&index=1"), 410);
  auto r = serve_tile(shots, "capture=8&kind=tile&index=0");
  EXPECT_TRUE(r.body.empty());
  // Two requests produce this text, the one for capture 8 made through status() and the one made
  // directly for r.
  EXPECT_EQ(log.count_containing("BMP分块协议未返回图片 requested_id=Some(8) kind=tile index=Some(0) buffered_id=9 status=404"), 2u);
}

TEST_F(TileSchemeTest, ReleasedPixelsAnswerGoneAndAnEmptiedRecordNotFound) {
  // The id and the flags stay as they were, so the request passes those checks and fails on the
  // missing pixels alone.
  shots.with([](ShotRecord& r) { r.pixels.reset(); });
  EXPECT_EQ(status("capture=9&kind=tile&index=0"), 410);
  shots.clear();
  EXPECT_EQ(status("capture=9&kind=tile&index=0"), 404);
}

}  // namespace
}  // namespace capture
