// The fake panel and notification server as a program, for end-to-end runs: owns the names
// on the session bus, prints "ready", then one line per event ("registered <sender>
// <service>", "notify {json}") until it is terminated.
#include <csignal>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "fake_desktop.h"

int main(int argc, char** argv) {
  testing_desktop::FakeDesktop::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-watcher") == 0) options.watcher = false;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // before any thread starts

  testing_desktop::FakeDesktop desktop(options);
  std::mutex out_mu;
  desktop.on_event([&](const std::string& line) {
    std::lock_guard lock(out_mu);
    std::cout << line << std::endl;
  });
  std::string why;
  if (!desktop.start(&why)) {
    std::cerr << "fake desktop: " << why << std::endl;
    return 1;
  }
  {
    std::lock_guard lock(out_mu);
    std::cout << "ready" << std::endl;
  }
  int sig = 0;
  sigwait(&stop, &sig);
  return 0;
}
