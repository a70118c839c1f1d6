#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "support/file_text.h"
#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, CollectsBothOutputsAndTheExitCodeWithoutAShell) {
  // The argument reaches the program as one word: no shell splits or expands it.
  auto r = platform::run_child({"/bin/sh", {"-c", "printf '%s|' \"$0\"; echo err >&2; exit 7", "a b;$HOME"}, "/", 10s});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "a b;$HOME|");
  EXPECT_EQ(r->err, "err\n");
  EXPECT_EQ(r->exit_code, 7);
  EXPECT_FALSE(r->timed_out);
}

TEST(ChildProcess, StandardInputIsEmptyAndTheFolderIsTheOneAsked) {
  auto r = platform::run_child({"/bin/sh", {"-c", "cat; pwd"}, "/tmp", 10s});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "/tmp\n");
}

TEST(ChildProcess, AProgramThatCannotStartIsAnError) {
  auto r = platform::run_child({"/nonexistent/program", {}, "", 10s});
  EXPECT_FALSE(r);
}

TEST(ChildProcess, LargeOutputOnBothStreamsDoesNotDeadlock) {
  auto r = platform::run_child(
      {"/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero"}, "", 30s});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out.size(), 600000u);
  EXPECT_EQ(r->err.size(), 300000u);
}

TEST(ChildProcess, TimeLimitKillsTheChild) {
  // The second program closes its outputs first and would be waited for without end.
  for (const char* script : {"exec sleep 60", "exec >&- 2>&-; exec sleep 60"}) {
    auto r = platform::run_child({"/bin/sh", {"-c", script}, "", 300ms});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->timed_out) << script;
    EXPECT_EQ(r->exit_code, -1) << script;
  }
}

// Another thread ends a run early (the program exits during a long conversion): the child's
// group is killed as at the limit, whether its outputs are still open or not.
TEST(ChildProcess, AStopFromAnotherThreadKillsTheChild) {
  TempHome home;
  const std::filesystem::path mark = home.root() / "started";
  for (const char* script : {": > \"$0\"; exec sleep 60", ": > \"$0\"; exec >&- 2>&-; exec sleep 60"}) {
    std::filesystem::remove(mark);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
      while (!std::filesystem::exists(mark)) std::this_thread::sleep_for(10ms);
      stop = true;
    });
    platform::ChildRun run{"/bin/sh", {"-c", script, mark.string()}, "", 50s};
    run.stop = &stop;
    auto r = platform::run_child(run);
    stopper.join();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->stopped) << script;
    EXPECT_FALSE(r->timed_out) << script;
    EXPECT_EQ(r->exit_code, -1) << script;
  }
}

// A child that something else reaped (here: children are reaped by the system) has no exit
// code to tell; that is an error, never an exit code of 0.
TEST(ChildProcess, AChildThatCannotBeWaitedForIsAnError) {
  const auto before = signal(SIGCHLD, SIG_IGN);
  auto r = platform::run_child({"/bin/sh", {"-c", "exit 7"}, "", 10s});
  signal(SIGCHLD, before);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("No child processes"), std::string::npos) << r.error();
}

TEST(ChildProcess, AProgramThatClosesItsOutputsBeforeItEndsKeepsItsExitCode) {
  auto r = platform::run_child({"/bin/sh", {"-c", "echo done; exec >&- 2>&-; sleep 0.2; exit 3"}, "", 10s});
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->out, "done\n");
}

}  // namespace

namespace {

// Waits for the file to hold `text`, at most `limit`.
bool file_holds(const std::filesystem::path& p, const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (file_text(p) == text) return true;
    std::this_thread::sleep_for(20ms);
  }
  return file_text(p) == text;
}

// A child that says on its error output what it read, and writes "interrupted" to the file
// named in `mark` when it is interrupted.
platform::LongChildRun listener(const std::filesystem::path& err, const std::filesystem::path& mark) {
  return {"/bin/sh",
          {"-c", "trap 'echo interrupted > \"$0\"; exit 0' INT; read line; echo \"got $line\" >&2; while :; do sleep 0.05; done",
           mark.string()},
          err};
}

const char* kMarkVar = "VANTRIX_TEST_TIED_CHILD_MARK";

}  // namespace

TEST(LongChild, ReadsWhatIsSentAndStopsWhenInterrupted) {
  TempHome home;
  const auto err = home.root() / "err.log", mark = home.root() / "mark";
  // Started from a thread that is gone by the time the child is asked anything: the child
  // lives on, whichever thread started it.
  std::optional<platform::LongChild> child;
  std::thread([&] {
    auto started = platform::LongChild::start(listener(err, mark));
    ASSERT_TRUE(started) << started.error();
    child.emplace(std::move(*started));
  }).join();
  ASSERT_TRUE(child);
  child->send("hello\n");
  ASSERT_TRUE(file_holds(err, "got hello\n", 10s)) << file_text(err);
  EXPECT_FALSE(child->poll());
  child->interrupt();
  EXPECT_EQ(child->wait_for(10s), 0);
  EXPECT_EQ(file_text(mark), "interrupted\n");

  auto missing = platform::LongChild::start({"/nonexistent/encoder", {}, err});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
}

// When the test below runs this binary as the program, it starts the child and then dies as
// a crash or a kill would end the program, without a word to the child, before any test runs.
[[maybe_unused]] const bool kRunAsDyingProgram = [] {
  const char* mark = getenv(kMarkVar);
  if (!mark) return false;
  auto child = platform::LongChild::start(listener(std::string(mark) + ".err", mark));
  if (!child) _exit(1);
  std::ofstream(std::string(mark) + ".pid") << child->pid();
  child->send("started\n");
  file_holds(std::string(mark) + ".err", "got started\n", 10s);
  raise(SIGKILL);
  return true;
}();

TEST(LongChild, IsInterruptedWhenTheProgramDiesWithoutStoppingIt) {
  TempHome home;
  const auto mark = home.root() / "mark";
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    setenv(kMarkVar, mark.c_str(), 1);
    execl("/proc/self/exe", "/proc/self/exe", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(file_text(mark.string() + ".err"), "got started\n");
  const bool interrupted = file_holds(mark, "interrupted\n", 10s);
  EXPECT_TRUE(interrupted) << "the child of a killed program was left running";
  if (!interrupted) kill(-std::stoi(file_text(mark.string() + ".pid")), SIGKILL);
}

namespace {

const char* kManyThreadedVar = "VANTRIX_TEST_MANY_THREADED_PROGRAM_DIR";
const char* kCounterVar = "VANTRIX_TEST_INTERRUPT_COUNTER_DIR";

volatile sig_atomic_t interrupts_seen = 0;

// Waits for the file to exist, at most `limit`.
bool file_appears(const std::filesystem::path& p, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(p) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  return std::filesystem::exists(p);
}

// As the tied child of the test below, this binary counts the interrupts it receives and,
// once it has seen one and the test says that the program is gone ("go"), writes the count.
// An interrupt still pending then has been counted: it is handled on the way back from the
// call that finds "go".
[[maybe_unused]] const bool kRunAsInterruptCounter = [] {
  const char* dir = getenv(kCounterVar);
  if (!dir) return false;
  const std::filesystem::path d = dir;
  struct sigaction count {};
  count.sa_handler = [](int) { interrupts_seen = interrupts_seen + 1; };
  sigaction(SIGINT, &count, nullptr);
  std::ofstream(d / "ready").close();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while ((interrupts_seen == 0 || !std::filesystem::exists(d / "go")) && std::chrono::steady_clock::now() < deadline) {
    ::usleep(10000);
  }
  std::ofstream(d / "count.part") << int(interrupts_seen);
  std::filesystem::rename(d / "count.part", d / "count");
  _exit(0);
}();

// As the program of the test below, this binary starts the tied child from a passing thread,
// keeps many other threads, and dies as a kill ends the program: the system hands the child
// from each ending thread to one still alive before the process is gone.
[[maybe_unused]] const bool kRunAsManyThreadedDyingProgram = [] {
  const char* dir = getenv(kManyThreadedVar);
  if (!dir) return false;
  const std::filesystem::path d = dir;
  unsetenv(kManyThreadedVar);
  setenv(kCounterVar, dir, 1);
  std::optional<platform::LongChild> child;
  std::thread([&] {
    auto started = platform::LongChild::start({std::filesystem::read_symlink("/proc/self/exe"), {}, {}});
    if (started) child.emplace(std::move(*started));
  }).join();
  if (!child) _exit(1);
  std::ofstream(d / "pid") << child->pid();
  for (int i = 0; i < 32; ++i) {
    std::thread([] {
      for (;;) ::pause();
    }).detach();
  }
  if (!file_appears(d / "ready", 10s)) _exit(1);
  raise(SIGKILL);
  return true;
}();

}  // namespace

// An encoder takes a second interrupt as "stop at once" and leaves its file unfinished: the
// death of a program with many threads interrupts the child once. How many threads the child
// passes through on the way varies from death to death, so several deaths are looked at.
TEST(LongChild, IsInterruptedOnceWhenAProgramWithManyThreadsDies) {
  TempHome home;
  for (int trial = 0; trial < 3; ++trial) {
    const auto dir = home.root() / std::to_string(trial);
    std::filesystem::create_directory(dir);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      setenv(kManyThreadedVar, dir.c_str(), 1);
      execl("/proc/self/exe", "/proc/self/exe", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Every interrupt the program's death sends has been sent by now.
    std::ofstream(dir / "go").close();
    const bool counted = file_appears(dir / "count", 10s);
    EXPECT_TRUE(counted) << "trial " << trial << ": the child of a killed program was never interrupted";
    if (!counted) {
      kill(-std::stoi(file_text(dir / "pid")), SIGKILL);
      break;
    }
    EXPECT_EQ(file_text(dir / "count"), "1") << "trial " << trial;
  }
}

// The program ignores a broken pipe for itself; a program it starts, by each of the three
// roads, gets the default back (a `producer | head` of its own would otherwise run on).
TEST(ChildProcesses, StartWithTheDefaultHandlingOfABrokenPipe) {
  TempHome home;
  const auto before = signal(SIGPIPE, SIG_IGN);
  const std::string report = "grep '^SigIgn' /proc/self/status > \"$0\"";
  const auto ignores_broken_pipe = [](const std::filesystem::path& file) {
    const std::string text = file_text(file);  // "SigIgn:\t<hex mask>\n"
    const auto tab = text.find('\t');
    if (tab == std::string::npos) return std::optional<bool>();
    return std::optional<bool>((std::stoull(text.substr(tab + 1), nullptr, 16) >> (SIGPIPE - 1)) & 1);
  };

  const auto by_run = home.root() / "run";
  ASSERT_TRUE(platform::run_child({"/bin/sh", {"-c", report, by_run.string()}, "", 10s}));

  const auto by_long = home.root() / "long";
  auto long_child = platform::LongChild::start({"/bin/sh", {"-c", report, by_long.string()}, {}});
  ASSERT_TRUE(long_child) << long_child.error();
  EXPECT_EQ(long_child->wait_for(10s), 0);

  const auto by_detached = home.root() / "detached";
  auto detached = platform::start_detached("/bin/sh", {"-c", report, by_detached.string()});
  ASSERT_TRUE(detached) << detached.error();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    auto ended = platform::child_ended(*detached);
    if (!ended || *ended) break;
    std::this_thread::sleep_for(20ms);
  }
  signal(SIGPIPE, before);

  for (const auto& file : {by_run, by_long, by_detached}) {
    EXPECT_EQ(ignores_broken_pipe(file), std::optional<bool>(false)) << file.filename() << ": " << file_text(file);
  }
}
