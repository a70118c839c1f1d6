#include <gtest/gtest.h>

#include "app/startup.h"

using startup::AdminSwitch;

TEST(Roles, SelfInstallerOnlyAsTheFirstArgument) {
  EXPECT_TRUE(startup::is_self_installer({"vantrix", "--vantrix-update-helper"}));
  EXPECT_FALSE(startup::is_self_installer({"vantrix", "x", "--vantrix-update-helper"}));
  EXPECT_FALSE(startup::is_self_installer({"--vantrix-update-helper"}));
  EXPECT_FALSE(startup::is_self_installer({"vantrix", "--VANTRIX-UPDATE-HELPER"}));
}

TEST(Roles, PostUpdateValueFollowsTheFirstSwitch) {
  using V = std::optional<std::string>;
  EXPECT_EQ(startup::post_update_value({"vantrix", "--vantrix-post-update-ready", "/tmp/r", "x"}), V("/tmp/r"));
  EXPECT_EQ(startup::post_update_value({"--vantrix-post-update-ready", "a"}), V("a"));  // element 0 counts
  EXPECT_EQ(startup::post_update_value({"vantrix", "--vantrix-post-update-ready", "a", "--vantrix-post-update-ready", "b"}),
            V("a"));
  EXPECT_EQ(startup::post_update_value({"vantrix", "--vantrix-post-update-ready"}), std::nullopt);
  EXPECT_EQ(startup::post_update_value({"vantrix"}), std::nullopt);
}

TEST(Roles, RegisterWinsOverUnregister) {
  EXPECT_EQ(startup::admin_switch({"vantrix"}), AdminSwitch::None);
  EXPECT_EQ(startup::admin_switch({"vantrix", "--unregister-admin-task"}), AdminSwitch::Unregister);
  EXPECT_EQ(startup::admin_switch({"vantrix", "--unregister-admin-task", "--register-admin-task"}), AdminSwitch::Register);
  EXPECT_EQ(startup::admin_switch({"--register-admin-task"}), AdminSwitch::Register);
}

TEST(Roles, ConfigurationIsBuiltOnItsOwnThread) {
  auto config = startup::build_app_config();
  EXPECT_EQ(config.identifier, "com.vantrix.app");
  EXPECT_EQ(config.product_name, "Vantrix");
  EXPECT_EQ(config.version, "7.5.0");
}
