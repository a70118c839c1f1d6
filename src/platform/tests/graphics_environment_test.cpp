/*
 * Checks that chosen variables can be left out of the environment handed to child programs. The
 * first test filters a hand-made list; the second changes the real environment, lets the program
 * set its own variables, and then looks at what children would get. Both read the resulting lists
 * through one helper, which also checks the closing null.
 */
#include "platform/graphics_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts(const std::vector<char*>& env) {
  EXPECT_FALSE(env.empty());
  EXPECT_EQ(env.back(), nullptr) << "the list must end as environ does";
  std::vector<std::string> out;
  for (char* entry : env) {
    if (entry) out.emplace_back(entry);
  }
  return out;
}

TEST(ChildEnvironment, DropsExactlyTheNamedVariables) {
  // A name must match everything before the equals sign: GDK_GLX and XGDK_GL stay, while the bare
  // GDK_GL goes although it has no value. Of seven entries five are left.
  std::string entries[] = {"GDK_GL=disable", "GDK_GLX=1", "GDK_GL_EXTRA=1", "XGDK_GL=1", "PATH=/bin", "ODD", "GDK_GL"};
  std::vector<char*> env;
  // The list only points into the strings of entries, which must stay alive and unchanged while it
  // is used.
  for (std::string& e : entries) env.push_back(e.data());
  env.push_back(nullptr);

  EXPECT_EQ(texts(platform::without_variables(env.data(), {"GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER"})),
            (std::vector<std::string>{"GDK_GLX=1", "GDK_GL_EXTRA=1", "XGDK_GL=1", "PATH=/bin", "ODD"}));
  EXPECT_EQ(texts(platform::without_variables(env.data(), {})).size(), 7u);
  // A null environment still gives a list with its closing null, which texts insists on.
  EXPECT_TRUE(texts(platform::without_variables(nullptr, {"GDK_GL"})).empty());
}

// Runs in a process of its own (each case is its own CTest test), so changing the
// environment touches no other case.
TEST(GpuFreeProgram, SetsWhatTheUserLeftUnsetAndKeepsItFromChildren) {
  const auto& variables = platform::gpu_free_program_variables();
  // One variable plays the user's own and at least one more must be left for the program to set.
  ASSERT_GE(variables.size(), 2u);
  for (const auto& v : variables) unsetenv(v.name.c_str());
  const std::string users_name = variables.front().name;
  setenv(users_name.c_str(), "users-own", 1);

  const std::vector<std::string> set = platform::keep_gpu_driver_out_of_program();

  EXPECT_STREQ(std::getenv(users_name.c_str()), "users-own");
  // The user's variable is not reported as set, so set[0] belongs to variables[1], and so on.
  ASSERT_EQ(set.size(), variables.size() - 1);
  for (size_t i = 1; i < variables.size(); ++i) {
    EXPECT_EQ(set[i - 1], variables[i].name);
    EXPECT_STREQ(std::getenv(variables[i].name.c_str()), variables[i].value.c_str());
  }

  const std::vector<std::string> children = texts(platform::child_environment());
  EXPECT_NE(std::find(children.begin(), children.end(), users_name + "=users-own"), children.end())
      << "a user's own value reaches the programs we start";
  for (size_t i = 1; i < variables.size(); ++i) {
    // rfind with position 0 tests for a prefix; the equals sign keeps longer names from matching.
    for (const std::string& entry : children) EXPECT_NE(entry.rfind(variables[i].name + "=", 0), 0u) << entry;
  }
  EXPECT_NE(std::find_if(children.begin(), children.end(), [](const std::string& e) { return e.rfind("PATH=", 0) == 0; }),
            children.end());
}

}  // namespace
