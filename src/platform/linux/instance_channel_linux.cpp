// The guard is an advisory lock on a file, the channel a Unix stream socket beside it, both
// in the user's private temporary folder. A message is a 4-byte little-endian length and
// the bytes; the holder answers one byte once it has taken the message.
#include "platform/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/fs.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace platform {
namespace {

constexpr uint32_t kMaxPayload = 1 << 20;
constexpr char kReceipt = 1;
// How long the holder waits for a sender that connected and then stalls.
constexpr std::chrono::milliseconds kReceiveLimit{2000};
// Senders served at the same time; later ones wait in the listening queue.
constexpr size_t kMaxSenders = 64;
constexpr int kListenQueue = 64;
constexpr const char* kTimedOut = "timed out";

struct Paths {
  fs::path lock;
  fs::path socket;
};

Result<Paths> paths_for(const std::string& name) {
  auto dir = private_temp_dir();
  if (!dir) return Error{dir.error()};
  return Paths{*dir / (name + ".lock"), *dir / (name + ".sock")};
}

Result<sockaddr_un> address_of(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  if (s.size() >= sizeof addr.sun_path) return Error{"socket path too long: " + s};
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, remaining_ms(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

Status send_all(int fd, const char* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!wait_ready(fd, POLLOUT, deadline)) return std::string(kTimedOut);
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno_text(errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return kOk;
}

Status recv_all(int fd, char* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!wait_ready(fd, POLLIN, deadline)) return std::string(kTimedOut);
    ssize_t n = recv(fd, data, size, 0);
    if (n == 0) return std::string("connection closed");
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno_text(errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return kOk;
}

std::optional<ucred> peer_of(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
  return cred;
}

// A blocking connect to a Unix stream socket waits while the listener's queue is full, for
// at most the socket's send time-out. A non-blocking one fails at once in that case and
// leaves the socket unconnected, which must not be taken for an answer of the listener.
int connect_within(int fd, const sockaddr_un& addr, Clock::time_point deadline) {
  for (;;) {
    const int ms = std::max(1, remaining_ms(deadline));  // 0 would mean no limit at all
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return 0;
    if (errno == EINTR && Clock::now() < deadline) continue;
    return errno;
  }
}

bool timed_out(const std::string& err) { return err == kTimedOut; }

}  // namespace

DeliverOutcome deliver_to_instance(const std::string& name, std::string_view payload,
                                   std::chrono::milliseconds timeout) {
  using Kind = DeliverOutcome::Kind;
  const auto deadline = Clock::now() + timeout;
  auto paths = paths_for(name);
  if (!paths) return {Kind::Unusable, 0, paths.error()};
  auto addr = address_of(paths->socket);
  if (!addr) return {Kind::Unusable, 0, addr.error()};
  if (payload.size() > kMaxPayload) return {Kind::Failed, 0, "message too large"};

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {Kind::Failed, 0, errno_text(errno)};
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};

  if (int err = connect_within(fd, *addr, deadline); err != 0) {
    if (err == ENOENT || err == ECONNREFUSED) return {Kind::NoInstance, 0, errno_text(err)};
    if (err == EAGAIN || err == EINTR) {
      return {Kind::Busy, 0, "the running instance accepted no connection within " + std::to_string(timeout.count()) + " ms"};
    }
    return {Kind::Failed, 0, errno_text(err)};
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

  auto peer = peer_of(fd);
  if (!peer) return {Kind::Failed, 0, "cannot identify the running instance"};
  DeliverOutcome out{Kind::Failed, peer->pid, {}};
  // The folder is private, but a socket of another user there is still never trusted.
  if (peer->uid != getuid()) {
    out.detail = "the listening process belongs to another user";
    return out;
  }

  const uint32_t n = static_cast<uint32_t>(payload.size());
  const char header[4] = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                          static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 24) & 0xff)};
  Status err = send_all(fd, header, sizeof header, deadline);
  if (!err) err = send_all(fd, payload.data(), payload.size(), deadline);
  if (err) {
    if (timed_out(*err)) out.kind = Kind::Busy;
    out.detail = "sending: " + *err;
    return out;
  }
  char receipt = 0;
  if (auto e = recv_all(fd, &receipt, 1, deadline)) {
    if (timed_out(*e)) out.kind = Kind::Busy;
    out.detail = "no receipt: " + *e;
    return out;
  }
  if (receipt != kReceipt) {
    out.detail = "unexpected receipt";
    return out;
  }
  out.kind = Kind::Delivered;
  return out;
}

namespace {

// One sender being served: its message read as it arrives, then the receipt written.
struct Sender {
  int fd = -1;
  Clock::time_point deadline;
  unsigned char header[4] = {};
  size_t header_got = 0;
  std::string payload;
  size_t payload_got = 0;
  bool answering = false;  // the message was taken; the receipt is still to be written
};

enum class Step { Waiting, Finished };

// The sender closed its end: it gave up waiting and has told its user that nothing was
// handed over, so its message must not be acted on.
bool sender_gone(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Reads into `data` until `size` bytes are there; false when the sender closed or failed.
bool read_some(int fd, unsigned char* data, size_t size, size_t& got, bool& again) {
  again = false;
  while (got < size) {
    ssize_t n = recv(fd, data + got, size - got, 0);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        again = true;
        return true;
      }
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

struct InstanceGuard::State {
  Paths paths;
  int lock_fd = -1;
  int listen_fd = -1;
  int wake_fd = -1;
  Receiver receiver;
  std::thread listener;

  Step advance(Sender& s) {
    if (!s.answering) {
      bool again = false;
      if (!read_some(s.fd, s.header, sizeof s.header, s.header_got, again)) return Step::Finished;
      if (again) return Step::Waiting;
      const uint32_t n = s.header[0] | (s.header[1] << 8) | (s.header[2] << 16) |
                         (static_cast<uint32_t>(s.header[3]) << 24);
      if (n > kMaxPayload) return Step::Finished;
      if (s.payload.size() != n) s.payload.resize(n);
      if (!read_some(s.fd, reinterpret_cast<unsigned char*>(s.payload.data()), n, s.payload_got, again)) {
        return Step::Finished;
      }
      if (again) return Step::Waiting;
      if (sender_gone(s.fd)) return Step::Finished;
      receiver(std::move(s.payload));
      s.answering = true;
    }
    ssize_t n = send(s.fd, &kReceipt, 1, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Step::Waiting;
    return Step::Finished;
  }

  void accept_senders(std::vector<Sender>& senders) {
    while (senders.size() < kMaxSenders) {
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      auto peer = peer_of(fd);
      if (!peer || peer->uid != getuid()) {
        close(fd);
        continue;
      }
      Sender s;
      s.fd = fd;
      s.deadline = Clock::now() + kReceiveLimit;
      senders.push_back(std::move(s));
    }
  }

  // Every sender is served as its bytes arrive, so one that connects and stalls holds up
  // nobody; it is dropped at its own deadline. Past kMaxSenders at once, further ones wait
  // in the listening queue.
  void listen_loop() {
    std::vector<Sender> senders;
    std::vector<pollfd> fds;
    for (;;) {
      fds.clear();
      fds.push_back({wake_fd, POLLIN, 0});
      fds.push_back({senders.size() < kMaxSenders ? listen_fd : -1, POLLIN, 0});
      auto next_deadline = Clock::time_point::max();
      for (const Sender& s : senders) {
        fds.push_back({s.fd, static_cast<short>(s.answering ? POLLOUT : POLLIN), 0});
        next_deadline = std::min(next_deadline, s.deadline);
      }
      const int wait_ms = senders.empty() ? -1 : remaining_ms(next_deadline);
      if (poll(fds.data(), fds.size(), wait_ms) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[0].revents) break;

      const auto now = Clock::now();
      size_t kept = 0;
      for (size_t i = 0; i < senders.size(); ++i) {
        Sender& s = senders[i];
        bool finished = fds[i + 2].revents != 0 && advance(s) == Step::Finished;
        if (!finished && now >= s.deadline) finished = true;
        if (finished) {
          close(s.fd);
          continue;
        }
        if (kept != i) senders[kept] = std::move(s);
        ++kept;
      }
      senders.resize(kept);
      if (fds[1].revents & POLLIN) accept_senders(senders);
    }
    for (const Sender& s : senders) close(s.fd);
  }
  ~State() {
    if (listener.joinable()) {
      uint64_t one = 1;
      (void)!write(wake_fd, &one, sizeof one);
      listener.join();
    }
    if (listen_fd >= 0) {
      close(listen_fd);
      // Removed while the lock is still held, so that it is never a successor's socket.
      unlink(paths.socket.c_str());
    }
    if (wake_fd >= 0) close(wake_fd);
    if (lock_fd >= 0) close(lock_fd);
  }
};

InstanceGuard::InstanceGuard(std::unique_ptr<State> state) : state_(std::move(state)) {}
InstanceGuard::~InstanceGuard() = default;

Result<std::unique_ptr<InstanceGuard>> InstanceGuard::acquire(const std::string& name, Receiver receiver) {
  auto paths = paths_for(name);
  if (!paths) return Error{paths.error()};
  auto addr = address_of(paths->socket);
  if (!addr) return Error{addr.error()};

  auto state = std::make_unique<State>();
  state->paths = *paths;
  state->receiver = std::move(receiver);
  state->lock_fd = open(paths->lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (state->lock_fd < 0) return Error{"open " + paths->lock.string() + ": " + errno_text(errno)};
  if (flock(state->lock_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::unique_ptr<InstanceGuard>();
    return Error{"flock: " + errno_text(errno)};
  }

  // Holding the lock means any socket left here belongs to a process that is gone.
  unlink(paths->socket.c_str());
  state->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (state->listen_fd < 0) return Error{"socket: " + errno_text(errno)};
  if (bind(state->listen_fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    int e = errno;
    close(state->listen_fd);
    state->listen_fd = -1;
    return Error{"bind " + paths->socket.string() + ": " + errno_text(e)};
  }
  chmod(paths->socket.c_str(), 0600);
  if (listen(state->listen_fd, kListenQueue) != 0) return Error{"listen: " + errno_text(errno)};
  state->wake_fd = eventfd(0, EFD_CLOEXEC);
  if (state->wake_fd < 0) return Error{"eventfd: " + errno_text(errno)};
  State* raw = state.get();
  state->listener = std::thread([raw] { raw->listen_loop(); });
  return std::make_unique<InstanceGuard>(std::move(state));
}

}  // namespace platform
