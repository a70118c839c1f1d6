#pragma once
// The WebKit web processes this test process started, found in /proc (a sandbox may sit
// between them and us), and the files a process has mapped.
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

inline std::optional<pid_t> parent_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("PPid:", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(5)));
  }
  return std::nullopt;
}

inline bool descends_from_us(pid_t pid) {
  for (int depth = 0; depth < 8 && pid > 1; ++depth) {
    auto parent = parent_of(pid);
    if (!parent) return false;
    if (*parent == getpid()) return true;
    pid = *parent;
  }
  return false;
}

inline std::vector<pid_t> our_web_processes() {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    std::getline(comm, command);
    const auto pid = static_cast<pid_t>(std::stol(name));
    if (command.rfind("WebKitWebProces", 0) == 0 && descends_from_us(pid)) found.push_back(pid);
  }
  return found;
}

// The distinct files of /proc/<pid>/maps ("self" for this process) whose path holds any of `parts`.
inline std::vector<std::string> mapped_files(const std::string& pid, const std::vector<std::string>& parts) {
  std::ifstream maps("/proc/" + pid + "/maps");
  std::vector<std::string> found;
  std::string line;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    bool wanted = false;
    for (const std::string& part : parts) wanted = wanted || path.find(part) != std::string::npos;
    if (wanted && (found.empty() || found.back() != path)) found.push_back(path);
  }
  return found;
}
