// The analytics client against the local HTTPS stand-in of its endpoint.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/ingest_server.h"
#include "telemetry/analytics.h"
#include "telemetry_vps/config.h"

using namespace telemetry;
using nlohmann::json;

namespace {

// One server serves the whole suite, while consent and the analytics queue are process-wide, so
// SetUp has to undo what the previous test left behind.
class Analytics : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new IngestServer(); }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override {
    ASSERT_FALSE(server_->base().empty()) << "the local server did not start";
    server_->configure("token", "key");
    server_->clear();
    telemetry_vps::set_consent(true);
    // Consent is on by now, so events left by an earlier test go out here, and the second clear
    // removes their requests.
    analytics::flush();
    server_->clear();
  }
  // Flattens the batches of all recorded requests into one list; a batch the server refused is in
  // it too.
  std::vector<json> sent_events() {
    std::vector<json> out;
    for (const auto& r : server_->requests()) {
      const json body = json::parse(r["body"].get<std::string>());
      for (const auto& e : body["events"]) out.push_back(e);
    }
    return out;
  }
  static IngestServer* server_;
};
IngestServer* Analytics::server_ = nullptr;

TEST_F(Analytics, EventsWaitForTheFlushAndGoOutInOrder) {
  analytics::send_event("pin_created");
  analytics::send_event("screenshot_saved", json{{"format", "png"}});
  EXPECT_TRUE(server_->requests().empty()) << "tracking never waits on the network";
  analytics::flush();
  const auto events = sent_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["name"], "pin_created");
  // An event sent without properties has no "props" key at all, not an empty object.
  EXPECT_FALSE(events[0].contains("props"));
  EXPECT_EQ(events[1]["props"], (json{{"format", "png"}}));
  const auto reqs = server_->requests();
  EXPECT_EQ(reqs[0]["path"], "/analytics");
  bool key_sent = false;
  for (const auto& h : reqs[0]["headers"]) key_sent = key_sent || (h[0] == "X-App-Key" && h[1] == "app-key-0123456");
  EXPECT_TRUE(key_sent);
}

TEST_F(Analytics, AnUnavailableEndpointKeepsTheEventsForTheNextFlush) {
  analytics::send_event("paste_created");
  // The 503 answers the next request only, so the first flush keeps the event and the second
  // delivers it.
  server_->plan({"503"});
  analytics::flush();
  EXPECT_EQ(analytics::held_count(), 1u);
  analytics::flush();
  EXPECT_EQ(analytics::held_count(), 0u);
  EXPECT_EQ(sent_events().size(), 2u);  // the refused try and the delivered one
}

TEST_F(Analytics, WithoutConsentNothingIsHeldOrSent) {
  // This one is held and then dropped by the switch; the later one is refused outright.
  analytics::send_event("app_started");
  telemetry_vps::set_consent(false);
  analytics::send_event("pin_created");
  analytics::flush();
  EXPECT_EQ(analytics::held_count(), 0u);
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(Analytics, EventsHeldWhenTheSwitchWentOffAreNotSentWhenItComesOnAgain) {
  analytics::send_event("screenshot_saved");
  // No flush runs between off and on, so only dropping the queue can leave the later flush with
  // nothing to send.
  telemetry_vps::set_consent(false);
  telemetry_vps::set_consent(true);
  analytics::flush();
  EXPECT_TRUE(server_->requests().empty());
}

// A flush under way when the user says no: what it still holds, and the batch on its way when
// the endpoint cannot take it, stay here and go nowhere later.
TEST_F(Analytics, AFlushUnderWayStopsWhenTheSwitchGoesOff) {
  for (const char* answer : {"200", "503"}) {
    const auto go = server_->journal_path().parent_path() / "go";
    // The file left by the first round would release the second round's answer at once.
    std::filesystem::remove(go);
    server_->clear();
    // The server withholds its answer until the file exists, which keeps the first batch in flight
    // while consent changes.
    server_->plan({std::string(answer) + " until=" + go.string()});
    for (int i = 0; i < 250; ++i) analytics::send_event("pin_created");  // three batches
    std::thread flushing([] { analytics::flush(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Consent may change only after the first batch has arrived; the deadline keeps a lost request
    // from hanging the test.
    while (server_->requests().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    telemetry_vps::set_consent(false);
    std::ofstream{go};
    flushing.join();
    // Only the first of the three batches got out.
    EXPECT_EQ(server_->requests().size(), 1u) << answer;
    EXPECT_EQ(analytics::held_count(), 0u) << answer;
    telemetry_vps::set_consent(true);
    // With consent back, a leftover event would show up as a second request.
    analytics::flush();
    EXPECT_EQ(server_->requests().size(), 1u) << answer;
  }
}

}  // namespace
