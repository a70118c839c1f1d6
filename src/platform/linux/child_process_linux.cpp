#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/fs.h"
#include "platform/graphics_environment.h"

namespace platform {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

// How a started program stands apart from us: in a process group of its own, so that ending
// the group also ends whatever it started, or in a session of its own, to go on without us.
enum class Apart { group, session };

// The program's name first among its arguments, as writable strings the way they are handed
// over, and the list of them that a start takes.
struct Argv {
  std::string name;
  std::vector<std::string> args;
  std::vector<char*> list;
  Argv(const std::filesystem::path& program, const std::vector<std::string>& a) : name(program.string()), args(a) {
    list.push_back(name.data());
    for (std::string& arg : args) list.push_back(arg.data());
    list.push_back(nullptr);
  }
  Argv(const Argv&) = delete;
  Argv& operator=(const Argv&) = delete;
};

// Starts the program (its own name first among its arguments) with the children's environment
// and destroys `actions`. The pid, or why it could not start.
Result<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                    posix_spawn_file_actions_t& actions, Apart apart) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // We ignore a broken pipe for ourselves; the programs we start expect the default.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  if (apart == Apart::session) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
  } else {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  Argv argv(program, args);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, argv.name.c_str(), &actions, &attr, argv.list.data(), child_environment().data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return Error{errno_text(spawned)};
  return pid;
}

// How long one wait for the child may last before a stop request is looked at again.
long long slice(const std::atomic<bool>* stop) { return stop ? 20 : 1000; }

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Waits for the child to end, at most until `deadline` or until `stop` is set: a program may
// close its outputs and go on running. True once it has ended and `status` holds how, or once
// the wait failed: `status` is then -1 and errno tells why.
bool ended_by(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status,
              const std::atomic<bool>* stop = nullptr) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  int failure = 0;
  bool ended = false;
  while (!ended) {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got < 0 && errno != EINTR) {
      failure = errno;
      status = -1;  // answered as the wait's error, never as an exit code
    }
    ended = got == pid || failure != 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (ended || left.count() <= 0 || (stop && stop->load())) break;
    // Without a pidfd (an older kernel) the end is looked for every few milliseconds.
    pollfd end{pidfd, POLLIN, 0};
    if (pidfd >= 0) (void)::poll(&end, 1, static_cast<int>(std::min<long long>(left.count(), slice(stop))));
    else ::usleep(5000);
  }
  if (pidfd >= 0) ::close(pidfd);
  if (failure != 0) errno = failure;
  return ended;
}

}  // namespace

Result<ChildOutcome> run_child(const ChildRun& run) {
  Pipe out, err;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Error{errno_text(errno)};
  out.read = fds[0], out.write = fds[1];
  if (pipe2(fds, O_CLOEXEC) != 0) return Error{errno_text(errno)};
  err.read = fds[0], err.write = fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  if (!run.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.working_dir.c_str());
  // Its own process group, so that a time-out also ends whatever the program started.
  Result<pid_t> started = spawn(run.program, run.args, actions, Apart::group);
  if (!started) return Error{started.error()};
  const pid_t pid = *started;
  ::close(out.write), out.write = -1;
  ::close(err.write), err.write = -1;

  ChildOutcome result;
  const auto deadline = std::chrono::steady_clock::now() + run.limit;
  pollfd polls[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    if (run.stop && run.stop->load()) {
      result.stopped = true;
      break;
    }
    const int n = poll(polls, 2, static_cast<int>(std::min<long long>(left.count(), slice(run.stop))));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2 && n > 0; ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      const ssize_t got = ::read(polls[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        polls[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  if (!result.timed_out && !result.stopped && !ended_by(pid, deadline, status, run.stop)) {
    if (run.stop && run.stop->load()) result.stopped = true;
    else result.timed_out = true;
  }
  if (result.timed_out || result.stopped) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    status = wait_for(pid);
  }
  if (status < 0) return Error{errno_text(errno)};
  if (result.timed_out || result.stopped) {
    result.exit_code = -1;
  } else if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else {
    result.exit_code = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  return result;
}

}  // namespace platform

namespace platform {
namespace {

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The system sends a child its parent-death signal when the thread that started it ends, not
// the process: long children are started from this one thread, which lasts as long as the
// process does.
Result<pid_t> on_lasting_thread(std::function<Result<pid_t>()> start) {
  struct Queue {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::packaged_task<Result<pid_t>()>> tasks;
  };
  static Queue* queue = [] {
    auto* q = new Queue;  // never freed: its thread runs until the process ends
    std::thread([q] {
      for (;;) {
        std::unique_lock lock(q->mu);
        q->cv.wait(lock, [&] { return !q->tasks.empty(); });
        auto task = std::move(q->tasks.front());
        q->tasks.pop_front();
        lock.unlock();
        task();
      }
    }).detach();
    return q;
  }();
  std::packaged_task<Result<pid_t>()> task(std::move(start));
  auto answer = task.get_future();
  {
    std::lock_guard lock(queue->mu);
    queue->tasks.push_back(std::move(task));
  }
  queue->cv.notify_one();
  return answer.get();
}

// What the keeper of a tied child needs, all made before the fork: after it the keeper makes
// plain system calls only, since the fork copied one thread of a process with many.
struct TiedStart {
  const char* program;
  char* const* argv;
  char* const* envp;
  int in_fd;
  int err_fd;      // -1: nowhere
  int report_fd;   // the write end of the pipe that carries the start's error
  pid_t parent;    // the program
  int open_limit;  // how far descriptors are closed one by one when the system cannot close a range
};

// The keeper's parent-death signal: set apart from the interrupt the program itself sends.
constexpr int kProgramEnded = SIGUSR1;
// Where the keeper and the encoder find the report pipe, after the descriptors they need.
constexpr int kReportFd = 3;

[[noreturn]] void report_failure() {
  const int e = errno;
  (void)!::write(kReportFd, &e, sizeof e);
  _exit(127);
}

// The keeper ends as the encoder did: the same exit code, 128 + signal for a killed one, as
// LongChild reads it.
[[noreturn]] void end_as(int status) {
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0));
}

// The child of the program's fork. The system sends a child its parent-death signal anew each
// time it hands the child from an ending thread to another thread still alive, so a dying
// program with many threads sends it several times, and an encoder takes a second interrupt
// as "stop at once" and leaves its file unfinished. This keeper takes the program's death
// signals and passes the first on as one interrupt; its encoder, tied to the keeper, which
// has one thread, is interrupted once should the keeper itself be killed.
[[noreturn]] void keep(const TiedStart& s) {
  // Blocked before anything can send them, and taken in order below.
  sigset_t taken;
  sigemptyset(&taken);
  sigaddset(&taken, SIGINT);
  sigaddset(&taken, kProgramEnded);
  sigaddset(&taken, SIGCHLD);
  sigprocmask(SIG_SETMASK, &taken, nullptr);
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, kProgramEnded);
  if (getppid() != s.parent) _exit(127);  // the program ended before the signal was set
  // The program's handlers and ignored signals are not the keeper's nor the encoder's: an
  // outsider's SIGTERM ends the keeper, and with it, interrupted, the encoder.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &standard, nullptr);
  }
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  dup2(s.in_fd, 0);
  dup2(null, 1);
  dup2(s.err_fd >= 0 ? s.err_fd : null, 2);
  if (s.report_fd != kReportFd) dup3(s.report_fd, kReportFd, O_CLOEXEC);
  // The keeper outlives the program for as long as the encoder finishes its file: it must
  // not hold the program's sockets, pipes and locks open meanwhile.
  if (::syscall(SYS_close_range, kReportFd + 1, ~0U, 0) != 0) {
    for (int fd = kReportFd + 1; fd < s.open_limit; ++fd) ::close(fd);
  }
  const pid_t keeper = getpid();
  const pid_t encoder = _Fork();
  if (encoder < 0) report_failure();
  if (encoder == 0) {
    prctl(PR_SET_PDEATHSIG, SIGINT);
    if (getppid() != keeper) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(s.program, s.argv, s.envp);
    report_failure();
  }
  // The start's report ends once the encoder's copy closes at its start; its input and error
  // output are the encoder's alone.
  for (int fd = 0; fd <= kReportFd; ++fd) ::close(fd);
  bool interrupted = false;
  for (;;) {
    siginfo_t info;
    const int sig = sigwaitinfo(&taken, &info);
    // The program's interrupts are passed on; its death once, unless it had interrupted the
    // encoder already, which is then finishing its file.
    if (sig == SIGINT || (sig == kProgramEnded && !interrupted)) {
      ::kill(encoder, SIGINT);
      interrupted = true;
    }
    int status = 0;
    const pid_t got = ::waitpid(encoder, &status, WNOHANG);
    if (got == encoder) end_as(status);
    if (got < 0 && errno == ECHILD) _exit(127);
  }
}

// Starts the program in a process group of its own with `in_fd` as its input and `err_fd` (or
// nothing) as its error output, set to be interrupted (SIGINT) once the program ends without
// having stopped it: after a crash or a kill, an encoder would otherwise go on recording the
// screen with no one left to stop it. Interrupted, it finishes its file. The pid answered is
// the keeper's, which leads the group, passes the program's interrupts on to the encoder and
// ends with its exit code. Runs on the lasting thread.
Result<pid_t> spawn_tied(const std::filesystem::path& program, const std::vector<std::string>& args, int in_fd,
                         int err_fd) {
  Argv argv(program, args);
  std::vector<char*> envp = child_environment();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Error{errno_text(errno)};
  Pipe report;  // the start's error, when there is one
  report.read = fds[0], report.write = fds[1];
  const long open_max = sysconf(_SC_OPEN_MAX);
  const TiedStart start{argv.name.c_str(), argv.list.data(), envp.data(), in_fd,
                        err_fd, report.write, getpid(), int(std::clamp(open_max, 1024L, long(INT_MAX)))};
  const pid_t pid = fork();
  if (pid < 0) return Error{errno_text(errno)};
  if (pid == 0) keep(start);
  setpgid(pid, pid);  // also here, so that the group exists before anyone signals it
  ::close(std::exchange(report.write, -1));
  int failure = 0;
  ssize_t n;
  do {
    n = ::read(report.read, &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  if (n == sizeof failure) {
    wait_for(pid);
    return Error{errno_text(failure)};
  }
  return pid;
}

}  // namespace

Result<LongChild> LongChild::start(const LongChildRun& run) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Error{errno_text(errno)};
  Pipe in;
  in.read = fds[0], in.write = fds[1];
  int err_fd = -1;
  if (!run.stderr_file.empty()) {
    err_fd = ::open(run.stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  Result<pid_t> started = on_lasting_thread([&] { return spawn_tied(run.program, run.args, in.read, err_fd); });
  if (err_fd >= 0) ::close(err_fd);
  if (!started) return Error{started.error()};
  LongChild child;
  child.pid_ = *started;
  child.stdin_fd_ = in.write;
  in.write = -1;
  return child;
}

LongChild::LongChild(LongChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), stdin_fd_(std::exchange(other.stdin_fd_, -1)), exit_code_(other.exit_code_) {}

LongChild& LongChild::operator=(LongChild&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0 && !exit_code_) kill();
    if (stdin_fd_ >= 0) ::close(stdin_fd_);
    pid_ = std::exchange(other.pid_, -1);
    stdin_fd_ = std::exchange(other.stdin_fd_, -1);
    exit_code_ = other.exit_code_;
  }
  return *this;
}

LongChild::~LongChild() {
  if (pid_ > 0 && !exit_code_) kill();
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
}

void LongChild::send(std::string_view bytes) {
  if (stdin_fd_ < 0) return;
  // A child that has closed its input would otherwise end us with SIGPIPE.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  while (!bytes.empty()) {
    const ssize_t n = ::write(stdin_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // Swallow a SIGPIPE raised meanwhile, then restore the mask.
  timespec zero{0, 0};
  while (sigtimedwait(&block, nullptr, &zero) > 0) {}
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

std::optional<int> LongChild::poll() {
  if (exit_code_ || pid_ <= 0) return exit_code_;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) exit_code_ = exit_code_of(status);
  else if (r < 0) exit_code_ = -1;  // not ours to wait for any more
  return exit_code_;
}

std::optional<int> LongChild::wait_for(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto code = poll()) return code;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    ::usleep(20000);
  }
}

void LongChild::interrupt() {
  if (pid_ > 0 && !poll()) ::kill(pid_, SIGINT);
}

int LongChild::kill() {
  if (pid_ <= 0) return -1;
  if (!poll()) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    exit_code_ = r < 0 ? -1 : exit_code_of(status);
  }
  return *exit_code_;
}

}  // namespace platform

namespace platform {

Result<int> start_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Result<pid_t> started = spawn(program, args, actions, Apart::session);
  if (!started) return Error{started.error()};
  return int(*started);
}

Result<std::optional<int>> child_ended(int pid) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return Error{errno_text(errno)};
  if (r == 0) return std::optional<int>();
  if (WIFEXITED(status)) return std::optional<int>(WEXITSTATUS(status));
  return std::optional<int>(128 + WTERMSIG(status));
}

void kill_child(int pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool process_exists(int pid) {
  if (pid <= 0) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace platform
