/*
 * Checks that elevation matches the effective user id, so it holds for root and ordinary users
 * alike, and that the task calls refuse with the exact text shown to users.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "admin/admin.h"

TEST(Admin, ElevatedMeansRoot) { EXPECT_EQ(admin::is_elevated(), geteuid() == 0); }

TEST(Admin, TheElevatedLogOnTaskIsUnavailable) {
  EXPECT_FALSE(admin::register_admin_task());
  EXPECT_FALSE(admin::unregister_admin_task());
  auto exists = admin::get_admin_autostart();
  ASSERT_TRUE(exists);
  EXPECT_EQ(*exists, false);
  for (bool enabled : {true, false}) EXPECT_EQ(admin::set_admin_autostart(enabled), "以管理员身份启动功能已暂时停用");
  EXPECT_EQ(admin::restart_as_admin(), "以管理员身份启动功能已暂时停用");
}
