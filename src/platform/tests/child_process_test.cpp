#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <csignal>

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
  // The second program closes its outputs first and would be waited for without end.
  for (const char* script : {"exec sleep 60", "exec >&- 2>&-; exec sleep 60"}) {
    auto r = platform::run_child({"/bin/sh", {"-c", script}, "", 300ms});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->timed_out) << script;
    EXPECT_EQ(r->exit_code, -1) << script;
  }
}

// A child that something else reaped (here: children are reaped by the system) has no exit
// code to tell; that is an error, never an exit code of 0.
TEST(ChildProcess, AChildThatCannotBeWaitedForIsAnError) {
  const auto before = signal(SIGCHLD, SIG_IGN);
  auto r = platform::run_child({"/bin/sh", {"-c", "exit 7"}, "", 10s});
  signal(SIGCHLD, before);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("No child processes"), std::string::npos) << r.error();
}

TEST(ChildProcess, AProgramThatClosesItsOutputsBeforeItEndsKeepsItsExitCode) {
  auto r = platform::run_child({"/bin/sh", {"-c", "echo done; exec >&- 2>&-; sleep 0.2; exit 3"}, "", 10s});
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->out, "done\n");
}

}  // namespace
