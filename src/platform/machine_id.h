#pragma once
// The machine's own stable identifier (the systemd/D-Bus machine id), as its file holds it.
#include <string>

namespace platform {

// The content of /etc/machine-id, else of /var/lib/dbus/machine-id; empty when neither can
// be read. Nothing is trimmed here.
std::string machine_id_text();

}  // namespace platform
