#pragma once
// The anonymous device id (also sent by usage statistics) and the staged-rollout bucket.
#include <cstdint>
#include <string>
#include <string_view>

namespace updater {

// Fixed for every build and every release: changing it changes every device id and bucket.
inline constexpr std::string_view kMachineIdPrefix = "vantrix-device-v1:";
static_assert(kMachineIdPrefix.size() == 18);

// SHA-256 of the prefix and the trimmed machine id, URL-safe Base64 without padding (43
// characters); empty when the machine id is blank.
std::string device_id_from(std::string_view machine_id);

// The same for this machine, read afresh at each call.
std::string device_id();

// The first two bytes of SHA-256(device id) as a big-endian number, modulo 100; 0 for an
// empty id.
uint32_t rollout_bucket(std::string_view device_id);

}  // namespace updater
