// The expected values are computed apart from this code, by Python's hashlib and base64.
#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "device_id/device_id.h"
#include "updater/rollout.h"
#include "updater/manifest.h"

using namespace updater;
using namespace std::chrono_literals;

namespace {

// The value travels as sys.argv[1], so it needs no quoting inside the Python source. A failed run
// is recorded as a test failure and may give an empty string.
std::string python(const std::string& program, const std::string& arg) {
  auto r = platform::run_child({"/usr/bin/python3", {"-c", program, arg}, "", 30s});
  EXPECT_TRUE(r && r->exit_code == 0) << (r ? r->err : r.error());
  return r ? r->out : std::string();
}

std::string expected_id(const std::string& machine) {
  return python("import base64,hashlib,sys;print(base64.urlsafe_b64encode(hashlib.sha256(b'vantrix-device-v1:'+"
                "sys.argv[1].strip().encode()).digest()).decode().rstrip('='),end='')",
                machine);
}

// std::stoul throws on an empty string, so a Python run without output ends the test here.
uint32_t expected_bucket(const std::string& id) {
  return uint32_t(std::stoul(
      python("import hashlib,sys;d=hashlib.sha256(sys.argv[1].encode()).digest();print(int.from_bytes(d[:2],'big')%100)", id)));
}

TEST(DeviceId, MatchesAnIndependentDerivation) {
  // One input ends in a line break and the other has spaces around it, so both the code and Python
  // have to trim before hashing.
  for (const std::string machine : {"4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a99\n", "  0123456789abcdef0123456789abcdef  "}) {
    const std::string id = ::device_id::device_id_from(machine);
    EXPECT_EQ(id, expected_id(machine));
    // 32 digest bytes make 44 Base64 characters, the last of them "=" padding; without it 43
    // remain.
    EXPECT_EQ(id.size(), 43u);
    EXPECT_EQ(id.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(rollout_bucket(id), expected_bucket(id));
  }
  EXPECT_EQ(::device_id::device_id_from(" \n"), "");
  EXPECT_EQ(rollout_bucket(""), 0u);
  EXPECT_EQ(::device_id::device_id(), ::device_id::device_id());  // this machine's, stable between calls
}

std::string fixed_id() { return ::device_id::device_id_from("4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a99"); }

// The gate lets a device through only when its bucket lies below the percentage.
TEST(Rollout, APercentageJustBelowTheBucketAndAtItHoldBackJustAboveLetsThrough) {
  TempHome home;
  const uint32_t bucket = expected_bucket(fixed_id());
  const Version running = *parse_version("7.5.0");
  struct Case {
    int percentage;
    bool has_update;
  };
  // With bucket 37, 37% holds back and 38% lets through. 100 covers every bucket because the
  // highest is 99, and 255 is the largest value the uint8_t field can hold.
  std::vector<Case> cases = {{int(bucket), false}, {int(bucket) + 1, true}, {100, true}, {255, true}, {0, false}};
  // For bucket 0 the value would be -1, which the cast to uint8_t turns into 255 and so into a
  // pass.
  if (bucket > 0) cases.push_back({int(bucket) - 1, false});
  for (const Case& c : cases) {
    UpdateManifest m;
    m.schema_version = 1;
    m.policy.rollout_percentage = uint8_t(c.percentage);
    UpdateInfo info;
    info.has_update = true;
    info.latest_version = "7.6.0";
    // A new capture for each case keeps the expected count at one.
    LogCapture log;
    rollout_covers(info, m, running, {"en", &fixed_id});
    EXPECT_EQ(info.has_update, c.has_update) << c.percentage << " bucket " << bucket;
    EXPECT_EQ(info.rollout_deferred, !c.has_update) << c.percentage;
    if (!c.has_update) {
      EXPECT_EQ(log.count_containing(fmt::format("info [更新] 灰度未覆盖本机：桶号 {} >= 放量 {}%，本次视为无更新（版本 7.6.0）",
                                                 bucket, c.percentage)),
                1u);
    }
  }
}

TEST(Manifest, PolicyNotesAndEndOfLifeApplyWithoutAnUpdateToo) {
  TempHome home;
  const Version running = *parse_version("7.5.0");
  struct Case {
    std::string eol_below;
    bool eol;
  };
  // The running 7.5.0 lies below v7.6.0 but not below 7.5.0 or the shorter 7.5; an empty limit
  // ends nothing.
  for (const Case& c : {Case{"v7.6.0", true}, Case{"7.5.0", false}, Case{"7.5", false}, Case{"", false}}) {
    UpdateManifest m;
    m.policy.severity = "security";
    m.policy.eol_below_version = c.eol_below;
    m.notes = {{"de", "  "}, {"en", "english"}};
    UpdateInfo info;
    info.release_notes = "body";
    // No id function is passed, so the call has to finish without asking for a device id.
    rollout_covers(info, m, running, {"de", nullptr});
    EXPECT_EQ(info.eol, c.eol) << c.eol_below;
    EXPECT_EQ(info.severity, "security");
    EXPECT_EQ(info.release_notes, "body");  // a blank text in the user's language keeps the body
    EXPECT_EQ(settings::load_settings().update_eol_below_version, c.eol_below);
  }
  UpdateManifest m;
  // With no "de" entry at all the English text is chosen, unlike the blank "de" entry above, which
  // keeps the body.
  m.notes = {{"en", "english"}, {"zh-CN", "中文"}};
  UpdateInfo info;
  rollout_covers(info, m, running, {"de", nullptr});
  EXPECT_EQ(info.release_notes, "english");
}

}  // namespace
