#include "platform/child_process.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, CollectsBothOutputsAndTheExitCodeWithoutAShell) {
  // The argument reaches the program as one word: no shell splits or expands it.
  auto r = platform::run_child({"/bin/sh", {"-c", "printf '%s|' \"$0\"; echo err >&2; exit 7", "a b;$HOME"}, "/", 10s});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "a b;$HOME|");
  EXPECT_EQ(r->err, "err\n");
  EXPECT_EQ(r->exit_code, 7);
  EXPECT_FALSE(r->timed_out);
}

TEST(ChildProcess, StandardInputIsEmptyAndTheFolderIsTheOneAsked) {
  auto r = platform::run_child({"/bin/sh", {"-c", "cat; pwd"}, "/tmp", 10s});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "/tmp\n");
}

TEST(ChildProcess, AProgramThatCannotStartIsAnError) {
  auto r = platform::run_child({"/nonexistent/program", {}, "", 10s});
  EXPECT_FALSE(r);
}

TEST(ChildProcess, LargeOutputOnBothStreamsDoesNotDeadlock) {
  auto r = platform::run_child(
      {"/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero"}, "", 30s});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out.size(), 600000u);
  EXPECT_EQ(r->err.size(), 300000u);
}

TEST(ChildProcess, TimeLimitKillsTheChild) {
  auto r = platform::run_child({"/bin/sh", {"-c", "exec sleep 60"}, "", 300ms});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->timed_out);
  EXPECT_EQ(r->exit_code, -1);
}

}  // namespace
