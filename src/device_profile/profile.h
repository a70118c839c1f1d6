#pragma once
// The device profile: one JSON object describing the machine (processor, memory, graphics
// adapters, monitors, model, chassis, system, language and region), and the install facts
// added to it. No user name and no path of the user's appears in either.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/system_info.h"

namespace device_profile {

// What the profile is made of, read from the system by `collect`.
struct DeviceFacts {
  platform::CpuSummary cpu;
  uint64_t memory_bytes = 0;
  std::vector<platform::GpuInfo> gpus;
  platform::MonitorSummary monitors;
  platform::MachineModel model;
  std::optional<unsigned> chassis_type;
  platform::OsVersion os;
  std::string locale;  // "zh-CN"
};
DeviceFacts collect();

// "desktop", "laptop", "all_in_one", "tablet", "server", "other"; empty without a number.
std::string chassis_class(std::optional<unsigned> smbios_type);

// The adapter list's JSON entries.
nlohmann::json gpu_entries(const std::vector<platform::GpuInfo>& gpus);
// A discrete vendor's adapter first, else the one with most memory (the later on a tie).
std::string primary_gpu_name(const nlohmann::json& list);
// "gpu_count" and the primary and secondary adapters' keys.
nlohmann::json gpu_summary(const nlohmann::json& list);

// The width of a "2560x1440" text; nothing for anything else.
std::optional<uint32_t> resolution_width(std::string_view text);

// The whole profile. `device_id` is the anonymous device id (empty when unknown).
nlohmann::json build(const DeviceFacts& facts, const std::string& device_id);

}  // namespace device_profile
