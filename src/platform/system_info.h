#pragma once
// Facts about this machine and this process, for the log's start banner and for the
// questions "may we?" that the program asks about itself. Every reader answers what it
// can find and leaves the rest empty; none of them fails.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct CpuSummary {
  std::string brand;      // as the processor reports it, trimmed; empty when unknown
  unsigned cores = 0;     // physical cores; the logical count when that is all we know
  unsigned threads = 0;   // logical processors
};

struct GpuInfo {
  std::string name;
  uint64_t vram_mb = 0;        // dedicated memory, 0 when the driver does not say
  std::string driver_version;  // driver name and, when known, its version
};

struct MonitorSummary {
  unsigned count = 0;
  std::string resolutions;  // "1920x1080,2560x1440"
  std::string scales;       // "100,150"; empty when the scale cannot be read
};

struct MachineModel {
  std::string manufacturer;
  std::string product_name;
  std::string family;
};

struct OsVersion {
  std::string product_name;
  std::string display_version;
  std::string build;
};

CpuSummary cpu_summary();
uint64_t total_memory_bytes();
// The display adapters in the order the system lists them; none when it cannot be asked.
std::optional<std::vector<GpuInfo>> gpu_list();
// One enumeration of the monitors of the display this process talks to.
MonitorSummary monitor_summary();
MachineModel machine_model();
// The SMBIOS chassis type number ("/sys/class/dmi/id/chassis_type"); nothing when unreadable.
std::optional<unsigned> chassis_type();
OsVersion os_version();

struct Distribution {
  std::string id;          // os-release ID ("debian")
  std::string version_id;  // os-release VERSION_ID ("12")
};
Distribution distribution();
// The zone name ("Asia/Shanghai") from TZ, /etc/timezone or /etc/localtime; empty when unknown.
std::string timezone_name();
// Bytes free for an unprivileged user on the file system of `path`.
std::optional<uint64_t> disk_free_bytes(const std::string& path);
// Whether the session is reached over the network (SSH, XRDP, a remote X display).
bool remote_session();
// Whether an autostart entry for all users names the program (either name, any case);
// nothing when the folder cannot be read.
std::optional<bool> system_autostart_names(const std::string& name, const std::string& former_name);

// "linux" and the machine's architecture name ("x86_64").
std::string os_name();
std::string architecture();

// Whether the process runs with administrator rights (on this system: as root).
bool process_is_elevated();

}  // namespace platform
