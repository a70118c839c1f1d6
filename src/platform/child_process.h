#pragma once
// Running a helper program to its end and collecting what it printed. The program gets an
// argument vector (never a shell), an empty standard input, the inherited environment, and
// a time limit after which it is killed.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace platform {

struct ChildRun {
  std::filesystem::path program;
  std::vector<std::string> args;       // after the program's own name
  std::filesystem::path working_dir;   // empty: the caller's
  std::chrono::milliseconds limit{60000};
};

struct ChildOutcome {
  int exit_code = 0;
  bool timed_out = false;  // killed at the limit; exit_code is then -1
  std::string out;         // standard output, as bytes
  std::string err;         // standard error, as bytes
};

// Starts the program, reads both of its outputs to their end and reaps it. An error text
// only when the program could not be started or waited for; a program that ran and failed
// is an outcome with its exit code. When the limit passes the whole process group of the
// child is killed and reaped before this returns, so nothing of it is left running.
Result<ChildOutcome> run_child(const ChildRun& run);

}  // namespace platform
