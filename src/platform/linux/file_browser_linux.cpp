#include "platform/file_browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/fs.h"

extern char** environ;

namespace platform {

namespace {

// Starts the desktop's opener on one target and leaves it running. The target must not
// begin with "-", which the opener would read as an option.
Status spawn_opener(std::string target) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t pid = 0;
  int err = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return errno_text(err);
  // Nobody waits for the browser; this only keeps the finished child from lingering.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return kOk;
}

}  // namespace

Status open_folder(const std::filesystem::path& folder) {
  // An absolute path, so the opener can never read it as one of its options.
  return spawn_opener(std::filesystem::absolute(folder).string());
}

Status open_link(const std::string& link) {
  if (link.empty() || link.front() == '-') return std::string("not a link");
  return spawn_opener(link);
}

}  // namespace platform
