/*
 * Checks the hand-over between starts, first as bare message bytes and then over the real guard
 * and channel, with this one process playing both the running instance and the later start. The
 * forward handler and the guard are process-wide state that outlives a test, so the test that
 * installs them also takes them away again. Handlers run on the guard's listening thread, except
 * for a held forward, which is delivered on the thread that installs the handler.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "instance/instance.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

using namespace std::chrono_literals;

// Fields carry their length, so an empty argument and one with a NUL inside survive. The explicit
// 6 is needed: without it the string would end at the NUL.
TEST(ForwardMessage, RoundTripKeepsEveryArgumentWhole) {
  std::vector<std::string> args = {"/usr/bin/vantrix", "--x", "a|b", "", std::string("nul\0in", 6)};
  auto f = instance::decode_forward(instance::encode_forward("/work dir", args));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->working_dir, "/work dir");
  EXPECT_EQ(f->args, args);

  auto empty = instance::decode_forward(instance::encode_forward("", {"/usr/bin/vantrix"}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->working_dir, "");
  EXPECT_EQ(empty->args, std::vector<std::string>{"/usr/bin/vantrix"});
}

TEST(ForwardMessage, InvalidTextIsReplacedAndMalformedMessagesRefused) {
  // 0xff never occurs in UTF-8 and 0xc3 opens a two-byte sequence that is cut off here; each
  // becomes U+FFFD, the bytes EF BF BD.
  auto f = instance::decode_forward(instance::encode_forward("/d\xff", {"a\xc3"}));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->working_dir, "/d\xEF\xBF\xBD");
  EXPECT_EQ(f->args[0], "a\xEF\xBF\xBD");

  std::string good = instance::encode_forward("/d", {"a"});
  // In order: no count at all, a last field one byte short, a byte left over, a count of zero, and
  // one field claiming 0xffffffff bytes with none following.
  for (const std::string& bad : {std::string(), good.substr(0, good.size() - 1), good + "x",
                                 std::string("\0\0\0\0", 4), std::string("\1\0\0\0\xff\xff\xff\xff", 8)}) {
    EXPECT_FALSE(instance::decode_forward(bad));
  }
}

TEST(SingleInstance, ASecondStartIsHandedToTheHolder) {
  TempHome home;
  EXPECT_FALSE(instance::forward_to_running({"/usr/bin/vantrix"}));

  std::mutex mu;
  std::condition_variable cv;
  std::optional<instance::Forward> got;
  // Writes `got` from the listening thread, hence the mutex. It captures locals by reference, so
  // it must be uninstalled before they go out of scope.
  instance::set_forward_handler([&](instance::Forward f) {
    std::lock_guard lock(mu);
    got = std::move(f);
    cv.notify_all();
  });
  ASSERT_EQ(instance::acquire_guard({"/usr/bin/vantrix"}), instance::GuardOutcome::Holder);

  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(instance::forward_to_running({"/usr/bin/vantrix", "--from-test"}));
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return got.has_value(); }));
    EXPECT_EQ(got->args, (std::vector<std::string>{"/usr/bin/vantrix", "--from-test"}));
    EXPECT_EQ(got->working_dir, std::filesystem::current_path().string());
    EXPECT_GE(got->received, before);
  }

  // Without a handler (the program still starting) forwards are logged and the first is held
  // for the handler to come: none is lost, and one capture answers them all.
  instance::set_forward_handler(nullptr);
  {
    LogCapture capture;
    EXPECT_TRUE(instance::forward_to_running({"/usr/bin/vantrix", "--first"}));
    EXPECT_TRUE(instance::forward_to_running({"/usr/bin/vantrix", "--second"}));
    // Both forwards log the line, though only the first is kept: the second finds the held slot
    // filled.
    EXPECT_EQ(capture.count_containing("source=relaunch"), 2u);
  }
  std::vector<std::vector<std::string>> handed;
  // The held forward is delivered inside this call, on this thread, so `handed` can be read right
  // after without a lock.
  instance::set_forward_handler([&](instance::Forward f) { handed.push_back(f.args); });
  EXPECT_EQ(handed, (std::vector<std::vector<std::string>>{{"/usr/bin/vantrix", "--first"}}));
  instance::set_forward_handler(nullptr);
  instance::set_forward_handler([&](instance::Forward f) { handed.push_back(f.args); });
  EXPECT_EQ(handed.size(), 1u) << "a held forward is handed over once";
  instance::set_forward_handler(nullptr);

  instance::release();
  EXPECT_FALSE(instance::forward_to_running({"/usr/bin/vantrix"}));
}

TEST(SingleInstance, ARefusedTemporaryFolderStopsTheStartInsteadOfMakingAnotherInstance) {
  TempHome home;
  std::filesystem::create_directory(home.root() / "elsewhere");
  std::filesystem::create_directory_symlink(home.root() / "elsewhere", home.root() / "vantrix");

  // Must be Unusable and not an empty result, which would tell the caller that no instance runs
  // and let the start go on.
  auto out = instance::hand_over({"/usr/bin/vantrix"});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->kind, platform::DeliverOutcome::Kind::Unusable);
  LogCapture capture;
  EXPECT_TRUE(instance::forward_to_running({"/usr/bin/vantrix"}));
  EXPECT_EQ(capture.count_containing("单实例通道不可用"), 1u);
  // `log_hand_over` returns after the error line, since an unusable channel proves nothing about a
  // running instance.
  EXPECT_EQ(capture.count_containing("检测到已有实例在运行"), 0u);
}

TEST(SingleInstance, AStartRacingAHolderThatTakesNothingIsAFailedForward) {
  TempHome home;
  std::mutex block;
  std::unique_lock held(block);
  // Holds the guard (as a start that got past the early forward first) and never answers.
  auto other = platform::InstanceGuard::acquire(instance::kGuardName, [&](std::string) { std::lock_guard wait(block); });
  ASSERT_TRUE(other && *other);

  LogCapture capture;
  // The guard is taken, so the start is forwarded instead; the outcome is Busy, not Delivered, and
  // the first outcome ends the retry loop.
  EXPECT_EQ(instance::acquire_guard({"/usr/bin/vantrix"}), instance::GuardOutcome::ForwardFailed);
  EXPECT_EQ(capture.count_containing("既有实例正忙"), 1u);
  // Lets a callback waiting on `block` finish before `other` is destroyed at the end of the scope.
  held.unlock();
}
