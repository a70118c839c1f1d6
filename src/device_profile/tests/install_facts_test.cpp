/*
 * Checks the helpers behind the install facts by feeding them literal inputs and comparing the
 * exact JSON or text that comes back. The maker and model strings, paths and versions are passed
 * in as arguments. The app state is the one value carried between calls: each update reads what
 * the former one left in it, so the order of those calls matters.
 */
#include "device_profile/install_facts.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(InstallFacts, HypervisorTable) {
  const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
      {"VMware, Inc.", "VMware Virtual Platform", "vmware"},
      {"innotek GmbH", "VirtualBox", "virtualbox"},
      {"QEMU", "Standard PC (Q35 + ICH9, 2009)", "qemu"},
      {"Microsoft Corporation", "Virtual Machine", "hyperv"},
      {"Microsoft Corporation", "Surface Pro", std::nullopt},
      {"Xen", "HVM domU", "xen"},
      {"LENOVO", "ThinkPad", std::nullopt},
  };
  // Microsoft stands in the table twice because the maker alone does not settle it: "Virtual
  // Machine" gives hyperv, "Surface Pro" gives nothing.
  for (const auto& [m, d, want] : cases) EXPECT_EQ(device_profile::hypervisor_of(m, d), want) << m;
}

TEST(InstallFacts, TheProgramsPlaceIsAKindNeverAPath) {
  EXPECT_EQ(device_profile::location_kind("/usr/bin/vantrix", "/home/alice"), "system");
  EXPECT_EQ(device_profile::location_kind("/home/alice/apps/vantrix/vantrix", "/home/alice"), "user");
  EXPECT_EQ(device_profile::location_kind("/srv/vantrix", "/home/alice"), "other");
  device_profile::InstallInputs in;
  in.exe_path = "/home/alice/apps/vantrix";
  in.home_dir = "/home/alice";
  json props = json::object();
  device_profile::add_install_facts(props, in, json::object());
  // The whole object is searched as text, so the user's name would be found under whatever key it
  // turned up.
  EXPECT_EQ(props.dump().find("alice"), std::string::npos) << props.dump();
}

TEST(InstallFacts, AppStateKeepsTheBuildHistoryAndCountsVersionChanges) {
  json state = json::object();
  // An empty state holds no last version, so the first run already counts as a change: the counter
  // goes from 0 to 1.
  auto r = device_profile::update_app_state(state, "6.1.0", "7.5.0");
  EXPECT_EQ(r.history, json({"6.1.0"}));
  EXPECT_EQ(r.version_upgrades, 1u);
  EXPECT_EQ(state, (json{{"os_build_history", {"6.1.0"}}, {"last_version", "7.5.0"}, {"version_upgrades", 1}}));

  r = device_profile::update_app_state(state, "6.1.0", "7.5.0");  // the same again
  EXPECT_EQ(r.history.size(), 1u);
  EXPECT_EQ(r.version_upgrades, 1u);
  r = device_profile::update_app_state(state, "6.2.0", "7.6.0");  // a system update and a new version
  EXPECT_EQ(r.history, json({"6.1.0", "6.2.0"}));
  EXPECT_EQ(r.version_upgrades, 2u);

  json array = json::array({1, 2});
  // A state that is not an object is treated as a fresh one, giving a count of 1, and is itself
  // left as it was.
  r = device_profile::update_app_state(array, "6.1.0", "7.5.0");
  EXPECT_EQ(r.version_upgrades, 1u);
  EXPECT_EQ(array, json::array({1, 2}));
}

TEST(InstallFacts, RegionMismatchOnlyWithBothRegions) {
  device_profile::InstallInputs in;
  json props = {{"device_setup_region", "CN"}, {"country_region", "US"}};
  device_profile::add_install_facts(props, in, json::object());
  EXPECT_EQ(props["region_mismatch"], 1);
  // With one region there is nothing to compare, so the key is left out rather than set to 0.
  json only = {{"country_region", "US"}};
  device_profile::add_install_facts(only, in, json::object());
  EXPECT_FALSE(only.contains("region_mismatch"));
}

}  // namespace
