// The device record: the keys it adds to the device profile, and its one send per process.
#include "telemetry/device_record.h"

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "support/ingest_server.h"
#include "support/temp_home.h"
#include "telemetry/analytics.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/ingest_state.h"

using namespace telemetry;
using nlohmann::json;

namespace {

// A product word is enough: "Ryzen Embedded" counts as AMD and "Snapdragon X Elite" as ARM without
// the maker's name. An empty text or one with no known word gives "other".
TEST(DeviceRecord, ProcessorVendorByTheFirstMatchingWord) {
  struct Case {
    const char* brand;
    const char* vendor;
  } cases[] = {{"Intel(R) Core(TM) i7-1165G7", "Intel"},
               {"AMD Ryzen 7 5800X", "AMD"},
               {"Ryzen Embedded", "AMD"},
               {"Snapdragon X Elite", "ARM"},
               {"Qualcomm Oryon", "ARM"},
               {"ARMv8 Processor", "ARM"},
               {"", "other"},
               {"VIA Nano", "other"}};
  for (const auto& c : cases) EXPECT_EQ(cpu_vendor(c.brand), c.vendor) << c.brand;
}

// The tier comes from the adapter names alone. Radeon is discrete with "RX" and integrated without
// it; Intel Arc is discrete only with a model number such as A770. Entries that are no objects, or
// whose name is not text, must be passed over without an exception.
TEST(DeviceRecord, GraphicsTierFromTheAdapterNames) {
  auto adapters = [](std::initializer_list<const char*> names) {
    json list = json::array();
    for (const char* n : names) list.push_back({{"name", n}});
    return list;
  };
  struct Case {
    const char* what;
    json list;
    const char* tier;
  } cases[] = {
      {"integrated and discrete", adapters({"Intel(R) UHD Graphics 630", "NVIDIA GeForce RTX 3060"}), "both"},
      {"Arc with a model number", adapters({"Intel(R) Arc(TM) A770 Graphics"}), "discrete"},
      {"Arc without one", adapters({"Intel(R) Arc(TM) Graphics"}), "integrated"},
      {"Radeon graphics without RX", adapters({"AMD Radeon(TM) Graphics"}), "integrated"},
      {"Radeon RX graphics", adapters({"AMD Radeon RX 6600 Graphics"}), "discrete"},
      {"Vega mobile", adapters({"Radeon Vega Mobile Gfx"}), "integrated"},
      {"Iris", adapters({"Mesa Intel(R) Iris(R) Xe Graphics"}), "integrated"},
      {"unknown maker", adapters({"llvmpipe (LLVM 15.0.6, 256 bits)"}), "unknown"},
      {"no text names", json::array({json{{"name", 3}}, json("x")}), "unknown"},
      {"empty list", json::array(), "unknown"},
      {"not a list", json::object(), "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(gpu_tier(c.list), c.tier) << c.what;
}

// "zh-CN" and "zh-TW" agree on "zh", while "zh-CN" and "system" differ as "zh" and "sy". An é
// takes two bytes, so "ét" and "éx" share a whole prefix; in "aé" the cut after two bytes falls
// inside the é and leaves none. An empty text on either side is not a mismatch.
TEST(DeviceRecord, LanguagesDifferByTheirWholeTwoBytePrefix) {
  struct Case {
    const char* display;
    const char* ui;
    bool mismatch;
  } cases[] = {{"zh-CN", "system", true}, {"zh-CN", "zh-TW", false}, {"de-DE", "en", true},
               {"", "en", false},         {"en-US", "", false},       {"e", "en", true},
               {"e", "x", false},         // neither has a prefix: equal
               {"\xC3\xA9t", "\xC3\xA9x", false},
               {"a\xC3\xA9", "ab", true}};  // the third byte continues a character: no prefix
  for (const auto& c : cases) EXPECT_EQ(lang_mismatch(c.display, c.ui), c.mismatch) << c.display << " / " << c.ui;
}

TEST(DeviceRecord, SessionAndScreenKeysAreAddedToTheProfile) {
  json profile = {{"display_language", "zh-CN"}, {"cpu_brand", "AMD Ryzen 5"},
                  {"gpu_list", json::array({json{{"name", "NVIDIA GeForce GTX 1650"}}})},
                  {"screen_scales", " +150 ,100"}, {"screens", "1920x1080,bogus,2560x1440"},
                  {"ui_language", "old"}};
  // The setting's text is trimmed and replaces the "ui_language" already in the profile.
  add_session_keys(profile, SessionFacts{"  system \n", true, -210});
  add_screen_keys(profile);
  EXPECT_EQ(profile["ui_language"], "system");
  EXPECT_EQ(profile["lang_mismatch"], true);
  EXPECT_EQ(profile["tz_offset_min"], -210);
  EXPECT_EQ(profile["release_channel"], "stable");
  EXPECT_EQ(profile["autostart_enabled"], true);
  EXPECT_EQ(profile["system_locale"], "zh-CN");
  EXPECT_EQ(profile["cpu_vendor"], "AMD");
  EXPECT_EQ(profile["gpu_tier"], "discrete");
  // The entry " +150 " reads as 150 despite its spaces and sign.
  EXPECT_EQ(profile["primary_scale"], 150);
  // "bogus" gives no width and is skipped without stopping the entries after it, so the larger of
  // 1920 and 2560 wins.
  EXPECT_EQ(profile["max_screen_width"], 2560);

  // With an empty profile the screen and adapter keys stay out, while the locale and vendor keys
  // are still added with fallback values.
  json bare = json::object();
  add_session_keys(bare, SessionFacts{"en", false, 0});
  add_screen_keys(bare);
  EXPECT_FALSE(bare.contains("gpu_tier")) << "no adapter list, no tier";
  EXPECT_FALSE(bare.contains("primary_scale"));
  EXPECT_FALSE(bare.contains("max_screen_width"));
  EXPECT_EQ(bare["system_locale"], "");
  EXPECT_EQ(bare["cpu_vendor"], "other");
  EXPECT_EQ(bare["lang_mismatch"], false);

  json signs = {{"screen_scales", "+"}, {"screens", "x1080"}};
  add_screen_keys(signs);
  EXPECT_FALSE(signs.contains("primary_scale")) << "a sign alone is no number";
  EXPECT_FALSE(signs.contains("max_screen_width"));
}

// Each test gets a new home folder and a reset ingest state. The flag that a record was sent lives
// in that process-wide state, so without the reset one delivered record would silence the tests
// after it.
class DeviceRecordSend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new IngestServer(); }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override {
    ASSERT_FALSE(server_->base().empty()) << "the local server did not start";
    server_->configure("token", "key");
    server_->clear();
    *telemetry_vps::lock_state() = telemetry_vps::IngestState{};
    // The sender takes the language from the saved settings, so "de" must be on disk before a
    // record is built.
    settings::Settings s = settings::load_settings();
    s.language = "de";
    ASSERT_EQ(settings::save_settings(s), kOk);
  }
  // Consent outlives the fixture, and turning it off also drops what is still queued.
  void TearDown() override { telemetry_vps::set_consent(false); }
  // The analytics channel uses the same server, so only requests to the ingest path count.
  std::vector<json> bodies() {
    std::vector<json> out;
    for (const auto& r : server_->requests()) {
      if (r["path"] == "/v1/ingest") out.push_back(json::parse(r["body"].get<std::string>()));
    }
    return out;
  }
  // Not static: the home has to exist before SetUp saves the settings, and it lasts until after
  // TearDown.
  TempHome home_;
  static IngestServer* server_;
};
IngestServer* DeviceRecordSend::server_ = nullptr;

TEST_F(DeviceRecordSend, GoesOutOnceAsTheRequestsDeviceProfileWithConsent) {
  telemetry_vps::set_consent(true);
  ASSERT_TRUE(device_record_wanted());
  send_device_record();
  auto sent = bodies();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].contains("device_profile"));
  const json& p = sent[0]["device_profile"];
  EXPECT_EQ(p["ui_language"], "de");
  EXPECT_EQ(p["release_channel"], "stable");
  EXPECT_EQ(p["autostart_enabled"], settings::load_settings().autostart);
  for (const char* key : {"lang_mismatch", "tz_offset_min", "system_locale", "cpu_vendor", "device_id", "cpu_brand",
                          "os_build", "install_location_kind"}) {
    EXPECT_TRUE(p.contains(key)) << key;
  }
  // The reset left the event queue empty, so the record travels without an "events" key.
  EXPECT_FALSE(sent[0].contains("events"));
  EXPECT_TRUE(std::filesystem::exists(home_.config() / "app-state.json"));

  EXPECT_FALSE(device_record_wanted()) << "one record per process";
  // Called without asking first, because the send itself must hold back a second record.
  send_device_record();
  EXPECT_EQ(bodies().size(), 1u);
}

TEST_F(DeviceRecordSend, AFailedSendIsNotMarkedSent) {
  telemetry_vps::set_consent(true);
  server_->plan({"503"});
  send_device_record();
  // The refused request is recorded too, so one body here does not mean a delivery.
  EXPECT_EQ(bodies().size(), 1u);
  EXPECT_TRUE(device_record_wanted()) << "nothing was delivered";
}

TEST_F(DeviceRecordSend, NothingLeavesWithoutConsent) {
  telemetry_vps::set_consent(false);
  EXPECT_FALSE(device_record_wanted());
  EXPECT_FALSE(device_profile_event_wanted());
  // Both sends are called although the checks said no, because each has to refuse by itself.
  send_device_record();
  send_device_profile_event();
  analytics::flush();
  EXPECT_TRUE(server_->requests().empty());
  // Without consent not even this file may appear; after a consented send it is there.
  EXPECT_FALSE(std::filesystem::exists(home_.config() / "app-state.json"));
}

TEST_F(DeviceRecordSend, TheAnalyticsEventCarriesThePlainProfile) {
  telemetry_vps::set_consent(true);
  // Sends off and clears whatever was queued before, so the single event counted below is this
  // test's own.
  analytics::flush();
  server_->clear();
  send_device_profile_event();
  analytics::flush();
  std::vector<json> events;
  for (const auto& r : server_->requests()) {
    const json body = json::parse(r["body"].get<std::string>());
    for (const auto& e : body["events"]) events.push_back(e);
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["name"], "device_profile");
  EXPECT_TRUE(events[0]["props"].contains("cpu_brand"));
  EXPECT_FALSE(events[0]["props"].contains("ui_language")) << "the session's keys go with the ingest record only";
}

}  // namespace
