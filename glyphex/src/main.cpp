// glyphex: recognises the text in one picture and reports it on standard output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "cli.h"

namespace {

// The exit code for a report that did not reach standard output (a full disk, a closed pipe):
// the caller must not take the run for one that found no text.
constexpr int kExitReportLost = 1;

// The report sits in the standard output's buffer until the flush, so only the flush tells
// whether it was written.
int checked_output(int code) {
  std::cout.flush();
  const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout.good();
  if (!lost) return code;
  const int error = errno;
  std::fprintf(stderr, "Failed to write the report: %s\n",
               error != 0 ? std::strerror(error) : "output error");
  return code == 0 ? kExitReportLost : code;
}

// Ends the process once the report is out. Tearing the engine down first (joining its thread
// pools, freeing kernels and arenas piece by piece) doubled the time from the report to the
// end of a one-line run, about 10 ms more, and changes nothing anyone sees: the process writes
// no file, and its memory goes back to the system either way.
[[noreturn]] void end_process(int code) {
  code = checked_output(code);
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  // The engine is still reachable here, so only true leaks are reported; a leak ends the
  // process with the leak checker's own exit code, as it would at a normal exit.
  __lsan_do_leak_check();
#endif
  std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  // Linux hands the arguments over as bytes; in a UTF-8 session they are UTF-8 text already.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return checked_output(glyphex::Run(args, std::cout, std::cerr, end_process));
}
