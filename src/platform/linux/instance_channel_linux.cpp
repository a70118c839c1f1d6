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

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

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
    if (!wait_ready(fd, POLLOUT, deadline)) return std::string("timed out");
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
    if (!wait_ready(fd, POLLIN, deadline)) return std::string("timed out");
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

}  // namespace

DeliverOutcome deliver_to_instance(const std::string& name, std::string_view payload,
                                   std::chrono::milliseconds timeout) {
  using Kind = DeliverOutcome::Kind;
  const auto deadline = Clock::now() + timeout;
  auto paths = paths_for(name);
  if (!paths) return {Kind::NoInstance, 0, paths.error()};
  auto addr = address_of(paths->socket);
  if (!addr) return {Kind::NoInstance, 0, addr.error()};
  if (payload.size() > kMaxPayload) return {Kind::Failed, 0, "message too large"};

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {Kind::Failed, 0, errno_text(errno)};
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};

  if (connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    if (errno == ENOENT || errno == ECONNREFUSED) return {Kind::NoInstance, 0, errno_text(errno)};
    if (errno != EINPROGRESS && errno != EAGAIN) return {Kind::Failed, 0, errno_text(errno)};
    if (!wait_ready(fd, POLLOUT, deadline)) return {Kind::Failed, 0, "connect timed out"};
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err == ECONNREFUSED) return {Kind::NoInstance, 0, errno_text(err)};
    if (err != 0) return {Kind::Failed, 0, errno_text(err)};
  }

  DeliverOutcome out{Kind::Failed, 0, {}};
  auto peer = peer_of(fd);
  if (!peer) return {Kind::Failed, 0, "cannot identify the running instance"};
  out.peer_pid = peer->pid;
  // The folder is private, but a socket of another user there is still never trusted.
  if (peer->uid != getuid()) {
    out.detail = "the listening process belongs to another user";
    return out;
  }

  const uint32_t n = static_cast<uint32_t>(payload.size());
  const char header[4] = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                          static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 24) & 0xff)};
  if (auto err = send_all(fd, header, sizeof header, deadline)) {
    out.detail = *err;
    return out;
  }
  if (auto err = send_all(fd, payload.data(), payload.size(), deadline)) {
    out.detail = *err;
    return out;
  }
  char receipt = 0;
  if (auto err = recv_all(fd, &receipt, 1, deadline)) {
    out.detail = "no receipt: " + *err;
    return out;
  }
  if (receipt != kReceipt) {
    out.detail = "unexpected receipt";
    return out;
  }
  out.kind = Kind::Delivered;
  return out;
}

struct InstanceGuard::State {
  Paths paths;
  int lock_fd = -1;
  int listen_fd = -1;
  int wake_fd = -1;
  Receiver receiver;
  std::thread listener;

  void serve(int fd) {
    const auto deadline = Clock::now() + kReceiveLimit;
    auto peer = peer_of(fd);
    if (!peer || peer->uid != getuid()) return;
    unsigned char header[4];
    if (recv_all(fd, reinterpret_cast<char*>(header), 4, deadline)) return;
    const uint32_t n = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
    if (n > kMaxPayload) return;
    std::string payload(n, '\0');
    if (recv_all(fd, payload.data(), n, deadline)) return;
    receiver(std::move(payload));
    send_all(fd, &kReceipt, 1, Clock::now() + kReceiveLimit);
  }

  void listen_loop() {
    for (;;) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      serve(fd);
      close(fd);
    }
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
  state->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->listen_fd < 0) return Error{"socket: " + errno_text(errno)};
  if (bind(state->listen_fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    int e = errno;
    close(state->listen_fd);
    state->listen_fd = -1;
    return Error{"bind " + paths->socket.string() + ": " + errno_text(e)};
  }
  chmod(paths->socket.c_str(), 0600);
  if (listen(state->listen_fd, 8) != 0) return Error{"listen: " + errno_text(errno)};
  state->wake_fd = eventfd(0, EFD_CLOEXEC);
  if (state->wake_fd < 0) return Error{"eventfd: " + errno_text(errno)};
  State* raw = state.get();
  state->listener = std::thread([raw] { raw->listen_loop(); });
  return std::make_unique<InstanceGuard>(std::move(state));
}

}  // namespace platform
