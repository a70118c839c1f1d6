#pragma once
// The staged-rollout bucket of a device.
#include <cstdint>
#include <string_view>

namespace updater {

// The first two bytes of SHA-256(device id) as a big-endian number, modulo 100; 0 for an
// empty id.
uint32_t rollout_bucket(std::string_view device_id);

}  // namespace updater
