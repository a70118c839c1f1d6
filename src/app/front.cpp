// `vantrix`: the front of the tray program. A start while the program already runs only
// hands its arguments to the running instance (a capture with the source "relaunch"); the
// full program would first spend most of its start in the dynamic loader, binding the web
// engine's and the toolkit's libraries. So this front, which loads none of them, makes the
// hand-over itself and otherwise turns into the full program (same process, same arguments).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "crash/crash.h"
#include "instance/instance.h"
#include "logging/bootstrap.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (startup::may_hand_over(args)) {
    if (auto handed = instance::hand_over(args)) {
      crash::install_native_capture();
      logging::bootstrap_log("run() 开始");
      // The same lines as a full start's up to its check: the admin switches were looked at
      // by `may_hand_over`, and the hand-over was the check.
      logging::bootstrap_log(startup::kAdminSwitchesBefore);
      logging::bootstrap_log(startup::kAdminSwitchesDone);
      startup::migrate_and_open_log();
      logging::bootstrap_log(startup::kInstanceCheckBefore);
      instance::log_hand_over(*handed);
      return startup::end_after_forward(*handed);
    }
  }
  const std::string full = (platform::executable_path().parent_path() / startup::kFullProgramName).string();
  execv(full.c_str(), argv);
  const std::string why = std::string("cannot start ") + full + ": " + std::strerror(errno);
  logging::bootstrap_log(why);
  std::fprintf(stderr, "vantrix: %s\n", why.c_str());
  return 127;
}
