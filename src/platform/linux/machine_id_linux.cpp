#include "platform/machine_id.h"

#include "platform/fs.h"

namespace platform {

std::string machine_guid() {
  // systemd's file first; D-Bus keeps the same value where systemd does not run.
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    auto text = read_file(path, ReadLimits{4096, std::chrono::seconds(2)});
    if (!text) continue;
    std::string id = *text;
    const auto first = id.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) continue;
    const auto last = id.find_last_not_of(" \t\r\n");
    return id.substr(first, last - first + 1);
  }
  return {};
}

}  // namespace platform
