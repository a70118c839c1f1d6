/*
 * Tests the reading of the timing record a front end reports and the text made from such numbers.
 * The record is built from the same field table that the parser expands, so a field added there is
 * present here without an edit. Most parser tests start from a complete record and change one
 * thing, which ties the expected error to that change. The output tests compare literal text,
 * including rounding and placeholders.
 */
#include "capture/timing.h"

#include <gtest/gtest.h>


namespace capture {
namespace {

using nlohmann::json;

// Each macro gives one kind of field a value of its own, so a later assertion can tell from the
// number which kind was read: 1.5 for times, 3 for 64-bit counts and 2 for 32-bit ones. The macros
// are undefined again because other code includes the same table with different definitions.
json full_record() {
  json j = json::object();
#define VX_TEXT(name) j[#name] = "";
#define VX_F64(name, required) j[#name] = 1.5;
#define VX_U64(name, required) j[#name] = 3;
#define VX_U32(name, required) j[#name] = 2;
#define VX_LIST(name) j[#name] = json::array({12.5, 30});
#include "capture/timing_fields.def"
#undef VX_TEXT
#undef VX_F64
#undef VX_U64
#undef VX_U32
#undef VX_LIST
  return j;
}

TEST(FrontendTiming, ReadsEveryFieldOfAFullRecord) {
  json j = full_record();
  j["transport"] = "shared-buffer";
  j["viewportWidth"] = 1920;
  j["sharedBytes"] = 8294400;
  auto t = parse_frontend_timing(j.dump());
  ASSERT_TRUE(t.ok()) << t.error();
  EXPECT_EQ(t->transport, "shared-buffer");
  EXPECT_EQ(t->viewportWidth, 1920u);
  EXPECT_EQ(t->sharedBytes, 8294400u);
  EXPECT_DOUBLE_EQ(t->dpr, 1.5);
  EXPECT_EQ(t->tileLoadsMs, (std::vector<double>{12.5, 30}));
}

TEST(FrontendTiming, RefusesWhatTheRecordDoesNotAllow) {
  // The error text separates an absent field from a present one with a bad value, and null counts
  // as present. 4294967296 is 2^32, one more than a 32-bit count can hold.
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* error;
  } cases[] = {
      {"no dpr", [](json& j) { j.erase("dpr"); }, "missing field `dpr`"},
      {"no tile list", [](json& j) { j.erase("tileLoadsMs"); }, "missing field `tileLoadsMs`"},
      {"fraction", [](json& j) { j["viewportWidth"] = 1920.5; }, "invalid value for field `viewportWidth`: expected an unsigned integer"},
      {"negative", [](json& j) { j["tileCount"] = -1; }, "invalid value for field `tileCount`: expected an unsigned integer"},
      {"too large", [](json& j) { j["presentTimeoutCount"] = 4294967296ull; }, "invalid value for field `presentTimeoutCount`: expected an unsigned integer"},
      {"null", [](json& j) { j["presentTimeoutCount"] = nullptr; }, "invalid value for field `presentTimeoutCount`: expected an unsigned integer"},
      {"null text", [](json& j) { j["transport"] = nullptr; }, "invalid type for field `transport`: expected a string"},
      {"text number", [](json& j) { j["imageMs"] = "3"; }, "invalid type for field `imageMs`: expected a number"},
  };
  for (const auto& c : cases) {
    json j = full_record();
    c.change(j);
    // Passing the object itself keeps its counts as signed integers, as assigned from int
    // literals. After dump() and a parse they would be unsigned, so the two routes exercise
    // different branches of the number check.
    auto t = parse_frontend_timing(j);
    ASSERT_FALSE(t.ok()) << c.what;
    EXPECT_EQ(t.error(), c.error) << c.what;
  }
}

TEST(FrontendTiming, OptionalFieldsDefaultAndUnknownOnesAreIgnored) {
  json j = full_record();
  j.erase("sharedBytes");
  j.erase("transport");
  j["somethingNew"] = {1, 2};
  auto t = parse_frontend_timing(j);
  ASSERT_TRUE(t.ok()) << t.error();
  EXPECT_EQ(t->sharedBytes, 0u);
  EXPECT_EQ(t->transport, "");
}

TEST(FrontendTiming, ARepeatedKeyIsRefused) {
  std::string text = full_record().dump();
  // Position 1 is just after the opening brace, so this dpr comes before the record's own. The
  // repeat only exists in the text, since a json object cannot hold a key twice.
  text.insert(1, R"("dpr":1,)");
  auto t = parse_frontend_timing(text);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error(), "duplicate field `dpr`");
}

TEST(SummaryLine, WritesEveryValueInOrderWithPlaceholdersForEmptyTexts) {
  auto t = parse_frontend_timing(full_record());
  ASSERT_TRUE(t.ok());
  std::string line = presentation_summary(9, "relaunch", 41.25, *t, true);
  // rfind with position 0 asks whether the line starts with this text. 41.25 is exact in binary
  // and halfway between two tenths, so it is rounded to the even digit, 41.2.
  EXPECT_EQ(line.rfind("[截图性能汇总] capture_id=9 来源=relaunch 触发→高清蓝框可见=41.2ms 前端=1.5ms 传输=unknown ", 0), 0u)
      << line;
  EXPECT_NE(line.find(" Renderer=- 纹理=- "), std::string::npos);
  EXPECT_NE(line.find(" shared_bytes=3 fallback=- "), std::string::npos);
  EXPECT_NE(line.find(" rAF超时=2 首帧前抑制mousemove=2 tiles=2 tile_loads=[12.5, 30.0] viewport=2x2 DPR=1.50 visible=true"),
            std::string::npos)
      << line;
}

TEST(MsListText, ShortestFormWithAtLeastOneDecimal) {
  EXPECT_EQ(ms_list_text({}), "[]");
  EXPECT_EQ(ms_list_text({12.5, 30}), "[12.5, 30.0]");
  EXPECT_EQ(ms_list_text({0.1, 7.25}), "[0.1, 7.25]");
}

TEST(ShowTimingJson, NineKeysInOrder) {
  // Nine different values reveal a swapped pair of members, which equal values would hide.
  ShowAnnotatorTiming t{1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(show_timing_json(t),
            R"({"tarnTotalMs":1.0,"windowLookupMs":2.0,"mainThreadDispatchMs":3.0,"mainThreadQueueMs":4.0,)"
            R"("windowShowMs":5.0,"activationMs":6.0,"mainThreadTotalMs":7.0,"resultWaitMs":8.0,"cleanupMs":9.0})");
}

}  // namespace
}  // namespace capture
