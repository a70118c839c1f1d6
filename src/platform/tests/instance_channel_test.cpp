/*
 * Exercises the channel through which a later start of a program hands a message to the instance
 * already running. A test typically acquires an InstanceGuard with a receiver, delivers to the
 * same name and checks the outcome and what the receiver stored. Raw sockets at the channel's path
 * play dead holders, stalled senders and a full queue. Both ends run in one process, so receivers
 * that block or store messages are coordinated by mutexes.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/instance_channel.h"
#include "support/temp_home.h"

using platform::DeliverOutcome;
using platform::InstanceGuard;
using namespace std::chrono_literals;

namespace {

// Collects what a guard receives. The receiver keeps a pointer to this object, so the inbox is
// declared before the guard and outlives it. Tests take mu before they read messages.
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

// Gives the path the channel itself uses for a name, "t" becoming t.sock in the private temp
// folder, or an empty string when that folder is refused.
std::string socket_path(const std::string& name) {
  auto dir = platform::private_temp_dir();
  return dir ? (*dir / (name + ".sock")).string() : std::string();
}

sockaddr_un address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  return addr;
}

// A process that connects and then sends nothing.
int connect_and_stall(const std::string& path, int flags = 0) {
  // With SOCK_NONBLOCK in flags, connecting to a full queue fails at once instead of waiting for
  // room.
  int fd = socket(AF_UNIX, SOCK_STREAM | flags, 0);
  sockaddr_un addr = address(path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the other end closed `fd` before the deadline.
bool closed_by_peer(int fd, std::chrono::steady_clock::time_point deadline) {
  // Polls in slices of 100 ms so that the deadline is looked at regularly. A recv of 0 means the
  // peer closed; a byte or an error counts as not closed.
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char c;
      return recv(fd, &c, 1, 0) == 0;
    }
  }
  return false;
}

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
  // A name already held is not an error: the result is ok but carries an empty guard.
  EXPECT_FALSE(*second);

  std::string big(300000, 'a');
  // The length 5 is given because the text starts with a zero byte, at which a plain C string
  // would end. The message is 300005 bytes long and must arrive unshortened.
  big += std::string("\0|end", 5);
  for (const std::string& m : {std::string("hello"), std::string(), big}) {
    auto out = platform::deliver_to_instance("t", m, 2000ms);
    EXPECT_EQ(out.kind, DeliverOutcome::Kind::Delivered) << out.detail;
    EXPECT_EQ(out.peer_pid, getpid());
  }
  // There is no wait here: Delivered has to mean that the receiver has already run.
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
  // The guard went out of scope with the block above, and that alone must end the instance.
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
  // Closing does not remove the socket's file. The path stays, but a connect to it is refused,
  // just as after a crash.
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
  // The receiver stops at a mutex this test holds, so the holder takes the message but cannot
  // finish with it.
  auto guard = InstanceGuard::acquire("t", [&](std::string) { std::lock_guard wait(block); });
  ASSERT_TRUE(guard && *guard);
  auto out = platform::deliver_to_instance("t", "x", 300ms);
  EXPECT_EQ(out.kind, DeliverOutcome::Kind::Busy);
  EXPECT_NE(out.detail.find("timed out"), std::string::npos) << out.detail;
  // The guard is destroyed before held, as it was declared later. Without this unlock the receiver
  // would still be blocked while the guard is torn down.
  held.unlock();
}

TEST(InstanceChannel, SendersThatConnectAndStallDelayNoOther) {
  TempHome home;
  Inbox inbox;
  auto guard = InstanceGuard::acquire("t", inbox.receiver());
  ASSERT_TRUE(guard && *guard);
  std::vector<int> stalled;
  // Twelve silent connections are made ahead of the real sender, which must still get through
  // within its 4 seconds.
  for (int i = 0; i < 12; ++i) {
    int fd = connect_and_stall(socket_path("t"));
    ASSERT_GE(fd, 0);
    stalled.push_back(fd);
  }
  auto out = platform::deliver_to_instance("t", "past the stalled ones", 4000ms);
  EXPECT_EQ(out.kind, DeliverOutcome::Kind::Delivered) << out.detail;
  {
    std::lock_guard lock(inbox.mu);
    EXPECT_EQ(inbox.messages, std::vector<std::string>{"past the stalled ones"});
  }
  // Each stalled sender is dropped in its turn rather than held open for good.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // All twelve share one deadline, so the 20 seconds cover the whole row, not each sender.
  for (int fd : stalled) {
    EXPECT_TRUE(closed_by_peer(fd, deadline));
    close(fd);
  }
}

TEST(InstanceChannel, AFullListeningQueueIsBusyNotAnotherUser) {
  TempHome home;
  // A listener that accepts nothing and whose queue is already full.
  const std::string path = socket_path("t");
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr = address(path);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The smallest backlog, with no accept to empty it, lets a few connections fill the queue.
  ASSERT_EQ(listen(listener, 0), 0);
  std::vector<int> queued;
  // The first refused connect ends the loop and shows the queue is full. Sixteen successes would
  // mean it never filled, and the check below fails.
  for (int i = 0; i < 16; ++i) {
    int fd = connect_and_stall(path, SOCK_NONBLOCK);
    if (fd < 0) break;
    queued.push_back(fd);
  }
  ASSERT_FALSE(queued.empty());
  ASSERT_LT(queued.size(), 16u) << "the queue never filled up";

  auto out = platform::deliver_to_instance("t", "x", 300ms);
  EXPECT_EQ(out.kind, DeliverOutcome::Kind::Busy) << out.detail;
  EXPECT_EQ(out.detail.find("another user"), std::string::npos) << out.detail;
  for (int fd : queued) close(fd);
  close(listener);
}

TEST(InstanceChannel, ASenderThatGaveUpHandsNothingOver) {
  TempHome home;
  Inbox inbox;
  std::mutex block;
  std::unique_lock held(block);
  std::promise<void> first_taken;
  // Only "first" blocks, and it is stored after the block is lifted. The promise can be set just
  // once, so "first" must be sent a single time.
  auto guard = InstanceGuard::acquire("t", [&](std::string m) {
    if (m == "first") {
      first_taken.set_value();
      std::lock_guard wait(block);
    }
    inbox.receiver()(std::move(m));
  });
  ASSERT_TRUE(guard && *guard);
  // Its 20 second limit far outlasts the 300 ms of the sender that gives up, so this one is still
  // waiting when the mutex is released.
  std::thread first([] { platform::deliver_to_instance("t", "first", 20000ms); });
  // Without this wait "given up" could reach the holder before "first" and be delivered.
  ASSERT_EQ(first_taken.get_future().wait_for(20s), std::future_status::ready);
  {
    // The holder is inside its receiver, so this sender waits in vain and gives up.
    auto out = platform::deliver_to_instance("t", "given up", 300ms);
    EXPECT_EQ(out.kind, DeliverOutcome::Kind::Busy) << out.detail;
  }
  held.unlock();
  first.join();
  // Sent after "given up", so its delivery shows the holder is working again; the abandoned
  // message must still be absent from the list.
  EXPECT_EQ(platform::deliver_to_instance("t", "last", 4000ms).kind, DeliverOutcome::Kind::Delivered);
  std::lock_guard lock(inbox.mu);
  EXPECT_EQ(inbox.messages, (std::vector<std::string>{"first", "last"}));
}

TEST(InstanceChannel, ARefusedFolderMakesTheGuardUnusableNotAbsent) {
  struct Case {
    const char* what;
    // Puts something other than a real folder at the path where the private temp folder belongs.
    void (*plant)(const std::filesystem::path& at, const std::filesystem::path& home);
  };
  const Case cases[] = {
      {"a symbolic link to a folder",
       [](const std::filesystem::path& at, const std::filesystem::path& home) {
         std::filesystem::create_directory(home / "elsewhere");
         std::filesystem::create_directory_symlink(home / "elsewhere", at);
       }},
      {"a plain file",
       [](const std::filesystem::path& at, const std::filesystem::path&) { FILE* f = fopen(at.c_str(), "w"); fclose(f); }},
  };
  for (const Case& c : cases) {
    // A fresh home for each case, so that what the previous one planted is not in the way.
    TempHome home;
    c.plant(home.root() / "vantrix", home.root());
    ASSERT_FALSE(platform::private_temp_dir()) << c.what;
    auto out = platform::deliver_to_instance("t", "x", 300ms);
    // Unusable is kept apart from NoInstance, so a caller can tell a refused folder from nobody
    // running.
    EXPECT_EQ(out.kind, DeliverOutcome::Kind::Unusable) << c.what;
    EXPECT_FALSE(out.detail.empty()) << c.what;
    // Here the result itself is an error, unlike the ok result with an empty guard for a name
    // already held.
    EXPECT_FALSE(InstanceGuard::acquire("t", [](std::string) {})) << c.what;
  }
}
