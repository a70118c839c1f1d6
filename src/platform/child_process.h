#pragma once
// Running a helper program to its end and collecting what it printed. The program gets an
// argument vector (never a shell), an empty standard input, the inherited environment, and
// a time limit after which it is killed.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "common/result.h"

namespace platform {

struct ChildRun {
  std::filesystem::path program;
  std::vector<std::string> args;       // after the program's own name
  std::filesystem::path working_dir;   // empty: the caller's
  std::chrono::milliseconds limit{60000};
  // Another thread may end the run early by setting this (the program's exit): the child is
  // then ended as at the limit. Looked at every few milliseconds.
  const std::atomic<bool>* stop = nullptr;
};

struct ChildOutcome {
  int exit_code = 0;
  bool timed_out = false;  // killed at the limit; exit_code is then -1
  bool stopped = false;    // killed because `stop` was set; exit_code is then -1
  std::string out;         // standard output, as bytes
  std::string err;         // standard error, as bytes
};

// Starts the program, reads both of its outputs to their end and reaps it. An error text
// only when the program could not be started or waited for; a program that ran and failed
// is an outcome with its exit code. When the limit passes the whole process group of the
// child is killed and reaped before this returns, so nothing of it is left running.
Result<ChildOutcome> run_child(const ChildRun& run);

}  // namespace platform

namespace platform {

// A helper program that runs beside us until we ask it to end (an encoder): its standard
// input is a pipe we write to, its standard output goes nowhere and its standard error
// into a file (or nowhere when `stderr_file` is empty or cannot be opened). It runs in a
// process group of its own, so that ending it ends whatever it started. When the program
// ends without ending it (a crash, a kill), it is interrupted (SIGINT), as interrupt() does.
struct LongChildRun {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::filesystem::path stderr_file;
};

class LongChild {
 public:
  static Result<LongChild> start(const LongChildRun& run);
  LongChild(LongChild&& other) noexcept;
  LongChild& operator=(LongChild&& other) noexcept;
  LongChild(const LongChild&) = delete;
  LongChild& operator=(const LongChild&) = delete;
  // Kills and reaps a child that is still running: none is ever left behind.
  ~LongChild();

  // Writes to the child's standard input; a child that has closed it is no error of ours.
  void send(std::string_view bytes);
  // The exit code once the child has ended (128 + signal for a killed one), else nothing.
  std::optional<int> poll();
  // Waits for the end at most `limit`; the exit code, or nothing when it still runs.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // Asks the child to stop (SIGINT), the way a terminal's Ctrl+C would.
  void interrupt();
  // Kills the child's whole group and reaps it; its exit code.
  int kill();
  // The process that leads the child's group and stands for it: an interrupt sent to it
  // reaches the program, and it ends with the program's exit code.
  int pid() const { return pid_; }

 private:
  LongChild() = default;
  int pid_ = -1;
  int stdin_fd_ = -1;
  std::optional<int> exit_code_;
};

}  // namespace platform

namespace platform {

// A program that goes on without us (an update helper, a restarted program): a session of
// its own, standard input and output on /dev/null, standard error kept. Answers its process
// id; the caller reaps it with `child_ended` or lets it go.
Result<int> start_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

// For a child of ours: its exit code once it has ended (128 + signal for a killed one),
// nothing while it runs, or the reason it could not be asked.
Result<std::optional<int>> child_ended(int pid);

// Kills a child of ours and reaps it.
void kill_child(int pid);

// Whether any process of that id exists (ours or not).
bool process_exists(int pid);

}  // namespace platform
