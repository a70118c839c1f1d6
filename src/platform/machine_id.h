#pragma once
#include <string>

namespace platform {

// The machine's stable identifier as the system keeps it (trimmed); empty when the system
// has none or it cannot be read.
std::string machine_guid();

}  // namespace platform
