#include "platform/machine_id.h"

#include "platform/fs.h"

namespace platform {

std::string machine_id_text() {
  // The id is 33 bytes; anything much larger is not a machine id.
  const ReadLimits limits{4096, std::chrono::seconds(2)};
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (auto text = read_file(path, limits); text && !text->empty()) return *text;
  }
  return {};
}

}  // namespace platform
