/*
 * Checks how encoder output and a probe report are turned into values: a readable failure reason,
 * and video facts that fall back to 0.
 */
#include "recording/probes.h"

#include <gtest/gtest.h>

#include "recording/playable.h"

namespace recording {
namespace {

TEST(FailureReason, KeywordLineFirstThenLastLineThenUnknown) {
  EXPECT_EQ(failure_reason(""), "未知错误");
  EXPECT_EQ(failure_reason("\n  \r\n"), "未知错误");
  // The keyword line wins over the later last line, and loses its blanks and carriage return.
  EXPECT_EQ(failure_reason("first\n  Cannot LOAD libcuda.so.1  \r\nlater line\n"), "Cannot LOAD libcuda.so.1");
  EXPECT_EQ(failure_reason("one\n two \n\n"), "two");
}

TEST(ProbeReport, ReadsEachValueOnItsOwn) {
  auto f = parse_probe_report(R"({"streams":[{"width":640,"height":480,"r_frame_rate":"30000/1001"}],"format":{"duration":"4.0006"}})");
  EXPECT_EQ(f.width, 640u);
  EXPECT_EQ(f.height, 480u);
  EXPECT_NEAR(f.fps, 29.97, 0.01);
  // 4.0006 s is 4000.6 ms, rounded to 4001.
  EXPECT_EQ(f.duration_ms, 4001u);
  f = parse_probe_report(R"({"streams":[{"width":-1,"height":"480","r_frame_rate":"0/0"}],"format":{"duration":"x"}})");
  EXPECT_EQ(f.width, 0u);
  EXPECT_EQ(f.height, 0u);
  EXPECT_EQ(f.fps, 0);
  EXPECT_EQ(f.duration_ms, 0u);
  f = parse_probe_report("not json");
  EXPECT_EQ(f.width, 0u);
}

}  // namespace
}  // namespace recording
