// Another program that holds global hot keys: grabs each key named on the command line
// ("F3", "Pause") without modifiers, prints "held", and keeps them until it is terminated.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "platform/global_hotkeys.h"

int main(int argc, char** argv) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  auto keys = platform::open_global_hotkeys();
  if (!keys) {
    std::cerr << keys.error() << std::endl;
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    bool found = false;
    for (std::size_t k = 0; k < platform::kKeyCount; ++k) {
      const auto key = static_cast<platform::Key>(k);
      if (argv[i] != std::string(platform::key_code_name(key))) continue;
      found = true;
      if (auto err = (*keys)->register_hotkey(platform::make_hotkey(0, key))) {
        std::cerr << argv[i] << ": " << *err << std::endl;
        return 1;
      }
    }
    if (!found) {
      std::cerr << "unknown key " << argv[i] << std::endl;
      return 2;
    }
  }
  std::cout << "held" << std::endl;
  int sig = 0;
  sigwait(&stop, &sig);
  return 0;
}
