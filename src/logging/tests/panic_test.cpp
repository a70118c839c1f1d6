/*
 * Checks the text of a panic report: how user names in paths are hidden, which parts of the report
 * that applies to, and that a backtrace can be captured.
 */
#include <gtest/gtest.h>

#include "logging/panic.h"

TEST(Panic, RedactsTheUserNameFolder) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The folder directly after /home, /Users or C:\Users is replaced, in any letter case and at
  // every occurrence, with the original spelling kept around it. A doubled separator leaves no
  // name to replace, and D:\home does not count.
  for (const Case& c : {Case{R"(C:\Users\someone\build\app\main:10:5)", R"(C:\Users\<user>\build\app\main:10:5)"},
                        Case{R"(C:\users\someone\x)", R"(C:\users\<user>\x)"},
                        Case{"/home/someone/app", "/home/<user>/app"},
                        Case{"/HOME/someone/app", "/HOME/<user>/app"},
                        Case{"/Users/someone/app", "/Users/<user>/app"},
                        Case{R"(D:\home\someone)", R"(D:\home\someone)"},
                        Case{R"(C:\Users\\someone)", R"(C:\Users\\someone)"},
                        Case{"/home//someone", "/home//someone"},
                        Case{"at /home/ann/src/a.cpp and /home/bob/b", "at /home/<user>/src/a.cpp and /home/<user>/b"},
                        Case{"no paths", "no paths"}}) {
    EXPECT_EQ(logging::redact_user_dir(c.in), c.out) << c.in;
  }
}

TEST(Panic, ReportRedactsLocationAndBacktraceButNotTheMessage) {
  // The same folder stands in all three arguments, so the middle one shows that the message passes
  // through unchanged.
  EXPECT_EQ(logging::panic_report("/home/ann/src/main.cpp:3:7", "bad /home/ann/x", "  0: /home/ann/vantrix(f+0x1)\n"),
            "PANIC at /home/<user>/src/main.cpp:3:7: bad /home/ann/x\nbacktrace:\n  0: /home/<user>/vantrix(f+0x1)\n");
}

TEST(Panic, BacktraceHasFrames) {
  std::string bt = logging::capture_backtrace();
  EXPECT_NE(bt.find("  0: "), std::string::npos);
  EXPECT_NE(bt.find('\n'), std::string::npos);
}
