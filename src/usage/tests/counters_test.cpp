/*
 * Checks the counters from the key grammar and the file format up to a full drain. The first tests
 * call the pure functions directly; Counting adds a temporary home, consent and an empty map;
 * Draining adds a local server whose recorded requests are inspected. The counters are
 * process-wide, so each fixture test relies on SetUp to clear what an earlier one left.
 */
#include <gtest/gtest.h>

#include "support/file_text.h"
#include "support/ingest_server.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/ingest_state.h"
#include "telemetry/analytics.h"
#include "usage/counters.h"

using namespace usage;

namespace {

TEST(UsageKey, PrefixThenLowerCaseDigitsUnderscoresDots) {
  struct Case {
    const char* key;
    bool valid;
  } cases[] = {{"tool.pen", true},           {"feature.ocr_line_nos", true}, {"tab.settings_about", true},
               {"rec.format.mp4", true},     {"sub.arrow_kind.double", true}, {"rec.fps.30", true},
               {"tool.", false},             {"Tool.pen", false},           {"tool.Pen", false},
               {"tool.a-b", false},          {"tool.a b", false},           {"other.x", false},
               {"tool.é", false},            {"", false}};
  // The key is printed on failure, since the loop gives all cases the same line.
  for (const auto& c : cases) EXPECT_EQ(is_valid_key(c.key), c.valid) << c.key;
}

TEST(UsageFile, ExactBytes) {
  EXPECT_EQ(encode_persist({}), "{\n  \"counters\": {}\n}");
  // Given in the other order on purpose: the file must come out sorted by key.
  EXPECT_EQ(encode_persist({{"tool.pen", 3}, {"feature.capture", 12}}),
            "{\n  \"counters\": {\n    \"feature.capture\": 12,\n    \"tool.pen\": 3\n  }\n}");
}

TEST(UsageFile, ReaderRefusesAnythingButCountsUnderOneCountersKey) {
  EXPECT_EQ(parse_persist(encode_persist({{"tool.pen", 3}})), (Counters{{"tool.pen", 3}}));
  // The largest 64-bit count must survive, and another top-level key is ignored.
  EXPECT_EQ(parse_persist(R"({"other":1,"counters":{"a":18446744073709551615}})"),
            (Counters{{"a", 18446744073709551615ull}}));
  // In turn: "counters" twice, a negative count, a fraction, a list, no "counters" at all, text
  // after the object, empty text, and a count given as a string.
  for (const char* bad : {R"({"counters":{"a":1},"counters":{"b":2}})", R"({"counters":{"a":-1}})",
                          R"({"counters":{"a":1.5}})", R"({"counters":[]})", R"({})", R"({"counters":{}} x)", "",
                          R"({"counters":{"a":"1"}})"}) {
    EXPECT_FALSE(parse_persist(bad).has_value()) << bad;
  }
}

class Counting : public ::testing::Test {
 protected:
  void SetUp() override {
    // Consent has to be on, or bump would count nothing and the tests would fail for the wrong
    // reason.
    telemetry_vps::set_consent(true);
    reset_for_test();
  }
  TempHome home_;
};

TEST_F(Counting, AtMost256KeysButKnownKeysKeepCounting) {
  // Fills the map to exactly its limit, one use per key.
  for (int i = 0; i < 256; ++i) bump("tool.k" + std::to_string(i));
  // Capturing starts after the filling, so the one expected warning can come only from "tool.new".
  LogCapture log;
  bump("tool.new");
  bump("tool.k0");
  auto c = snapshot();
  EXPECT_EQ(c.size(), 256u);
  // One use from the loop and one counted at the limit.
  EXPECT_EQ(c["tool.k0"], 2u);
  EXPECT_EQ(c.count("tool.new"), 0u);
  EXPECT_EQ(log.count_containing("[usage] distinct key 达到上限 256，忽略新 key: tool.new"), 1u);
}

TEST_F(Counting, NothingCountedWithoutConsent) {
  telemetry_vps::set_consent(false);
  bump("tool.pen");
  EXPECT_TRUE(snapshot().empty());
}

// Counts taken before the user said no are not sent once the switch is on again, neither from
// memory nor from the file of a later start.
TEST_F(Counting, TurningTheSwitchOffForgetsTheCountsAndTheirFile) {
  bump("tool.pen");
  snapshot_to_disk();
  // "tool.pen" is now in memory and in the file, "tool.arrow" in memory only, so both places are
  // tested.
  bump("tool.arrow");
  telemetry_vps::set_consent(false);
  EXPECT_FALSE(std::filesystem::exists(*usage_json_path())) << "no file without consent";
  telemetry_vps::set_consent(true);
  EXPECT_TRUE(snapshot().empty());
  // Stands in for a later start: with the file gone there is nothing to add.
  restore_from_disk();
  EXPECT_TRUE(snapshot().empty());
}

TEST_F(Counting, SnapshotWritesTheFileAndRestoreAddsIt) {
  bump("tool.pen");
  bump("tool.pen");
  bump("feature.capture");
  snapshot_to_disk();
  EXPECT_EQ(file_text(*usage_json_path()),
            "{\n  \"counters\": {\n    \"feature.capture\": 1,\n    \"tool.pen\": 2\n  }\n}");
  // Clears memory but not the file, so the 2 saved uses of "tool.pen" meet 1 new one and give 3.
  reset_for_test();
  bump("tool.pen");
  restore_from_disk();
  EXPECT_EQ(snapshot(), (Counters{{"feature.capture", 1}, {"tool.pen", 3}}));
}

TEST_F(Counting, RestoreIsNotBoundAndDropsInvalidKeys) {
  Counters many;
  for (int i = 0; i < 300; ++i) many["tool.k" + std::to_string(i)] = 1;
  // Dropped for its capital letter, which leaves 300 of the 301 entries.
  many["Bad.key"] = 5;
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(*usage_json_path()) << encode_persist(many);
  restore_from_disk();
  EXPECT_EQ(snapshot().size(), 300u);
  // With 300 keys held, already above 256, a new key is refused.
  bump("tool.fresh");
  EXPECT_EQ(snapshot().count("tool.fresh"), 0u);
}

class Draining : public Counting {
 protected:
  // One server serves the whole suite; SetUp clears its requests, so each test sees only its own.
  static void SetUpTestSuite() { server_ = new IngestServer(); }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override {
    Counting::SetUp();
    // A fatal failure in SetUp makes the test body be skipped, so nothing runs without a server
    // address.
    ASSERT_FALSE(server_->base().empty());
    server_->configure("token", "key");
    server_->clear();
    *telemetry_vps::lock_state() = telemetry_vps::IngestState{};
  }
  std::vector<nlohmann::json> ingest_bodies() {
    std::vector<nlohmann::json> out;
    for (const auto& r : server_->requests()) {
      if (r["path"] == "/v1/ingest") out.push_back(nlohmann::json::parse(r["body"].get<std::string>()));
    }
    return out;
  }
  static IngestServer* server_;
};
IngestServer* Draining::server_ = nullptr;

TEST_F(Draining, CountsGoOutInRequestsOf200ThenDailyActiveAndTheFileEmpties) {
  std::ofstream(*usage_json_path()) << "stale";
  Counters many;
  // Starting at 1000 keeps the numbers four digits wide, so the map's text order equals number
  // order and the second batch begins at "tool.k1200".
  for (int i = 0; i < 450; ++i) many["tool.k" + std::to_string(1000 + i)] = 2;
  std::ofstream(*usage_json_path()) << encode_persist(many);
  restore_from_disk();
  // The first batch succeeds and the second fails, so the last 50 entries are never tried.
  server_->plan({"200", "503"});
  drain_and_emit();
  auto bodies = ingest_bodies();
  // 200 delivered, the failed second batch ends the drain, then the daily-active report.
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0]["usage"].size(), 200u);
  EXPECT_EQ(bodies[0]["usage"][0]["key"], "tool.k1000");
  EXPECT_EQ(bodies[0]["usage"][0]["count"], 2);
  EXPECT_EQ(bodies[1]["usage"].size(), 200u);
  EXPECT_EQ(bodies[1]["usage"][0]["key"], "tool.k1200");
  EXPECT_TRUE(bodies[2].contains("daily_active"));
  EXPECT_EQ(bodies[2]["daily_active"][0]["session_count"], 1);
  EXPECT_EQ(file_text(*usage_json_path()), "{\n  \"counters\": {}\n}");
  EXPECT_TRUE(snapshot().empty());
  std::size_t analytics = 0;
  // The events are still waiting for flush(), so clearing the recorded requests loses none of
  // them.
  server_->clear();
  telemetry::analytics::flush();
  for (const auto& r : server_->requests()) {
    if (r["path"] == "/analytics") {
      const auto body = nlohmann::json::parse(r["body"].get<std::string>());
      for (const auto& e : body["events"]) {
        if (e["name"] == "usage_counter") ++analytics;
      }
    }
  }
  // Analytics gets an event for each key, including those whose ingest batch failed or was not
  // sent.
  EXPECT_EQ(analytics, 450u);
}

TEST_F(Draining, NothingCountedMeansNoRequestAndTheFileKept) {
  // Only the file holds a count. The drain looks at memory alone, so it must neither send this
  // count nor empty the file.
  std::ofstream(*usage_json_path()) << encode_persist({{"tool.pen", 1}});
  drain_and_emit();
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_EQ(file_text(*usage_json_path()), encode_persist({{"tool.pen", 1}}));
}

}  // namespace
