#pragma once
// The Linux readers behind system_info.h, split from the files they read so that tests can
// hand them fixtures.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_info.h"

namespace platform::detail {

// "/proc/cpuinfo".
CpuSummary parse_cpuinfo(std::string_view text);
// "/proc/meminfo": MemTotal in bytes, 0 when absent.
uint64_t parse_meminfo_total(std::string_view text);
// "/etc/os-release" and the kernel release (`uname -r`).
OsVersion os_version_from(std::string_view os_release, std::string kernel_release);
// "/sys/class/dmi/id".
MachineModel machine_model_from(const std::filesystem::path& dmi_dir);
// "/sys/class/drm" with "/sys/module" for driver versions and a "pci.ids" table for names.
std::vector<GpuInfo> gpus_from_sysfs(const std::filesystem::path& drm_dir, const std::filesystem::path& module_dir,
                                     std::string_view pci_ids);
// "Vendor Device" from a "pci.ids" table; empty when the vendor is not listed.
std::string pci_device_name(std::string_view pci_ids, unsigned vendor, unsigned device);
// The monitors' scale in percent from the X resource database ("Xft.dpi"); 0 when unset.
unsigned scale_from_xresources(std::string_view resources);

}  // namespace platform::detail
