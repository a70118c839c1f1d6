#pragma once
// The anonymous device id: the staged rollout buckets by it and usage statistics send it.
#include <string>
#include <string_view>

namespace device_id {

// Fixed for every build and every release: changing it changes every device id and bucket.
inline constexpr std::string_view kMachineIdPrefix = "vantrix-device-v1:";
static_assert(kMachineIdPrefix.size() == 18);

// SHA-256 of the prefix and the trimmed machine id, URL-safe Base64 without padding (43
// characters); empty when the machine id is blank.
std::string device_id_from(std::string_view machine_id);

// The same for this machine, read afresh at each call.
std::string device_id();

}  // namespace device_id
