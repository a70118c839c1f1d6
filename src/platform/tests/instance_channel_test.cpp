#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/folders.h"
#include "platform/instance_channel.h"
#include "support/temp_home.h"

using platform::DeliverOutcome;
using platform::InstanceGuard;
using namespace std::chrono_literals;

namespace {

struct Inbox {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> messages;
  InstanceGuard::Receiver receiver() {
    return [this](std::string m) {
      std::lock_guard lock(mu);
      messages.push_back(std::move(m));
      cv.notify_all();
    };
  }
};

}  // namespace

TEST(InstanceChannel, WithoutAHolderThereIsNoInstance) {
  TempHome home;
  EXPECT_EQ(platform::deliver_to_instance("t", "x", 500ms).kind, DeliverOutcome::Kind::NoInstance);
}

TEST(InstanceChannel, TheHolderReceivesWholeMessagesAndASecondGuardIsRefused) {
  TempHome home;
  Inbox inbox;
  auto guard = InstanceGuard::acquire("t", inbox.receiver());
  ASSERT_TRUE(guard) << guard.error();
  ASSERT_TRUE(*guard);
  auto second = InstanceGuard::acquire("t", inbox.receiver());
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);

  std::string big(300000, 'a');
  big += std::string("\0|end", 5);
  for (const std::string& m : {std::string("hello"), std::string(), big}) {
    auto out = platform::deliver_to_instance("t", m, 2000ms);
    EXPECT_EQ(out.kind, DeliverOutcome::Kind::Delivered) << out.detail;
    EXPECT_EQ(out.peer_pid, getpid());
  }
  std::lock_guard lock(inbox.mu);
  ASSERT_EQ(inbox.messages.size(), 3u);
  EXPECT_EQ(inbox.messages[0], "hello");
  EXPECT_EQ(inbox.messages[1], "");
  EXPECT_EQ(inbox.messages[2], big);
}

TEST(InstanceChannel, ReleasingTheGuardLetsTheNextStartHoldIt) {
  TempHome home;
  Inbox inbox;
  {
    auto guard = InstanceGuard::acquire("t", inbox.receiver());
    ASSERT_TRUE(guard && *guard);
  }
  EXPECT_EQ(platform::deliver_to_instance("t", "x", 500ms).kind, DeliverOutcome::Kind::NoInstance);
  auto again = InstanceGuard::acquire("t", inbox.receiver());
  ASSERT_TRUE(again);
  EXPECT_TRUE(*again);
}

TEST(InstanceChannel, ASocketLeftByADeadHolderIsNoInstanceAndIsReplaced) {
  TempHome home;
  auto dir = platform::private_temp_dir();
  ASSERT_TRUE(dir);
  // A bound socket whose process is gone: nobody listens on it.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (*dir / "t.sock").string();
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  EXPECT_EQ(platform::deliver_to_instance("t", "x", 500ms).kind, DeliverOutcome::Kind::NoInstance);

  Inbox inbox;
  auto guard = InstanceGuard::acquire("t", inbox.receiver());
  ASSERT_TRUE(guard && *guard);
  EXPECT_EQ(platform::deliver_to_instance("t", "x", 2000ms).kind, DeliverOutcome::Kind::Delivered);
}

TEST(InstanceChannel, AHolderThatNeverAnswersCostsTheSenderOnlyTheTimeOut) {
  TempHome home;
  std::mutex block;
  std::unique_lock held(block);
  auto guard = InstanceGuard::acquire("t", [&](std::string) { std::lock_guard wait(block); });
  ASSERT_TRUE(guard && *guard);
  auto out = platform::deliver_to_instance("t", "x", 300ms);
  EXPECT_EQ(out.kind, DeliverOutcome::Kind::Failed);
  EXPECT_NE(out.detail.find("timed out"), std::string::npos) << out.detail;
  held.unlock();
}
