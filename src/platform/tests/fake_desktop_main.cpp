// The fake panel and notification server as a program, for end-to-end runs: owns the names
// on the session bus, prints "ready", then one line per event ("registered <sender>
// <service>", "notify {json}") until it is terminated. "--actions" makes the notification
// server offer buttons; a line "invoke <id> <action>" on standard input then clicks one.
// "--no-notifications" leaves the notification service out.
#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <mutex>
#include <thread>

#include "fake_desktop.h"

int main(int argc, char** argv) {
  testing_desktop::FakeDesktop::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-watcher") == 0) options.watcher = false;
    if (std::strcmp(argv[i], "--actions") == 0) options.actions = true;
    if (std::strcmp(argv[i], "--no-notifications") == 0) options.notifications = false;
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
  std::thread([&desktop] {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream in(line);
      std::string word, action;
      uint32_t id = 0;
      if (in >> word >> id >> action && word == "invoke") desktop.invoke_action(id, action);
    }
  }).detach();
  int sig = 0;
  sigwait(&stop, &sig);
  return 0;
}
