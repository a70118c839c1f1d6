#include "platform/fatal_signals.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/fs.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<FatalHandler> g_handler{nullptr};
struct sigaction g_previous[kSignalCount];
std::atomic_flag g_busy = ATOMIC_FLAG_INIT;
// Reserved stack for the handler; static so that nothing is allocated at crash time.
constexpr size_t kAltStackSize = 128 * 1024;
alignas(16) char g_alt_stack[kAltStackSize];

FatalKind kind_of(int sig) {
  switch (sig) {
    case SIGILL: return FatalKind::IllegalInstruction;
    case SIGFPE: return FatalKind::ArithmeticFault;
    case SIGABRT: return FatalKind::Abort;
    default: return FatalKind::InvalidMemoryAccess;
  }
}

int index_of(int sig) {
  for (int i = 0; i < kSignalCount; ++i) if (kSignals[i] == sig) return i;
  return -1;
}

void on_fatal_signal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  // One crash record at a time: a second thread crashing meanwhile waits (at most two
  // seconds) so that it does not end the process under the first one's record.
  for (int i = 0; g_busy.test_and_set(std::memory_order_acquire) && i < 200; ++i) {
    timespec ten_ms{0, 10 * 1000 * 1000};
    nanosleep(&ten_ms, nullptr);
  }
  if (FatalHandler handler = g_handler.load()) handler(kind_of(sig), current_thread_id());

  // Hand the crash on. A fault raised by the processor happens again when the faulting
  // instruction re-runs, now reaching the previous handler with its real details; a
  // signal sent by someone (kill, abort) has to be raised again.
  if (int i = index_of(sig); i >= 0) sigaction(sig, &g_previous[i], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);
  errno = saved_errno;
}

}  // namespace

uint64_t current_thread_id() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

Status install_fatal_handler(FatalHandler handler) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  if (g_handler.load() != nullptr) return std::string("an exception handler is already installed");

  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) || current.ss_size < kAltStackSize) {
    stack_t ours{};
    ours.ss_sp = g_alt_stack;
    ours.ss_size = kAltStackSize;
    if (sigaltstack(&ours, nullptr) != 0) return "sigaltstack: " + errno_text(errno);
  }

  g_handler.store(handler);
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    if (sigaction(kSignals[i], &action, &g_previous[i]) != 0 && kSignals[i] != SIGABRT) {
      int e = errno;
      for (int j = 0; j < i; ++j) sigaction(kSignals[j], &g_previous[j], nullptr);
      g_handler.store(nullptr);
      return "sigaction: " + errno_text(e);
    }
  }
  return kOk;
}

}  // namespace platform
