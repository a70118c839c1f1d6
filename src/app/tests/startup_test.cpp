/*
 * Pins down how the argument list selects a role and which exit status a start ends with. The role
 * tests pass literal lists and touch no state. The last two call code with effects: one starts the
 * configuration thread and waits for it, the other runs the closing step of a start in a temporary
 * home.
 */
#include <gtest/gtest.h>

#include "app/startup.h"
#include "support/temp_home.h"

using startup::AdminSwitch;

TEST(Roles, SelfInstallerOnlyAsTheFirstArgument) {
  EXPECT_TRUE(startup::is_self_installer({"vantrix", "--vantrix-update-helper"}));
  EXPECT_FALSE(startup::is_self_installer({"vantrix", "x", "--vantrix-update-helper"}));
  // Element 0 does not count here, unlike in the searches for the other switches.
  EXPECT_FALSE(startup::is_self_installer({"--vantrix-update-helper"}));
  EXPECT_FALSE(startup::is_self_installer({"vantrix", "--VANTRIX-UPDATE-HELPER"}));
}

TEST(Roles, PostUpdateValueFollowsTheFirstSwitch) {
  using V = std::optional<std::string>;
  EXPECT_EQ(startup::post_update_value({"vantrix", "--vantrix-post-update-ready", "/tmp/r", "x"}), V("/tmp/r"));
  EXPECT_EQ(startup::post_update_value({"--vantrix-post-update-ready", "a"}), V("a"));  // element 0 counts
  // The first switch decides, so the later "b" is not looked at.
  EXPECT_EQ(startup::post_update_value({"vantrix", "--vantrix-post-update-ready", "a", "--vantrix-post-update-ready", "b"}),
            V("a"));
  // A switch with nothing after it gives the same answer as no switch.
  EXPECT_EQ(startup::post_update_value({"vantrix", "--vantrix-post-update-ready"}), std::nullopt);
  EXPECT_EQ(startup::post_update_value({"vantrix"}), std::nullopt);
}

TEST(Roles, RegisterWinsOverUnregister) {
  EXPECT_EQ(startup::admin_switch({"vantrix"}), AdminSwitch::None);
  EXPECT_EQ(startup::admin_switch({"vantrix", "--unregister-admin-task"}), AdminSwitch::Unregister);
  // Unregister stands first in the list and still loses.
  EXPECT_EQ(startup::admin_switch({"vantrix", "--unregister-admin-task", "--register-admin-task"}), AdminSwitch::Register);
  // This search includes element 0.
  EXPECT_EQ(startup::admin_switch({"--register-admin-task"}), AdminSwitch::Register);
}

// Only a plain start (post-update switch included) is handed to a running instance by the
// front; the self-installer and the admin switches always reach the full program.
TEST(Roles, OnlyAPlainStartMayBeHandedOver) {
  const struct {
    std::vector<std::string> args;
    bool hand_over;
  } cases[] = {
      {{"vantrix"}, true},
      {{"vantrix", "--from-a-shortcut"}, true},
      {{"vantrix", "--vantrix-post-update-ready", "1"}, true},
      {{"vantrix", "--vantrix-update-helper", "a", "b"}, false},
      {{"vantrix", "--register-admin-task"}, false},
      {{"vantrix", "x", "--unregister-admin-task"}, false},
  };
  // The last argument is printed on failure to tell the rows apart.
  for (const auto& c : cases) EXPECT_EQ(startup::may_hand_over(c.args), c.hand_over) << c.args.back();
}

TEST(Roles, ConfigurationIsBuiltOnItsOwnThread) {
  auto config = startup::build_app_config();
  EXPECT_EQ(config.identifier, "com.vantrix.app");
  EXPECT_EQ(config.product_name, "Vantrix");
  // Fixed text: a change of the program's version has to be made here too.
  EXPECT_EQ(config.version, "7.5.0");
}

TEST(Roles, OnlyAStartTheRunningInstanceTookEndsWithSuccess) {
  // The call below writes to the bootstrap log, so it runs under a temporary home.
  TempHome home;
  using Kind = platform::DeliverOutcome::Kind;
  const struct {
    Kind kind;
    int status;
  } cases[] = {{Kind::Delivered, 0}, {Kind::Busy, 1}, {Kind::Failed, 1}, {Kind::Unusable, 1}};
  // Delivered is the one outcome with status 0; Unusable also prints its detail, here "why", to
  // standard error.
  for (const auto& c : cases) {
    EXPECT_EQ(startup::end_after_forward({c.kind, 0, "why"}), c.status) << static_cast<int>(c.kind);
  }
}
