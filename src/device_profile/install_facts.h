#pragma once
// Facts about this installation added to the device profile: the distribution and its
// version, time zone, free disk space, where the program runs from (as a kind, never the
// path), remote session, virtual machine, the system builds this user ran the program on
// ("app-state.json") and whether a machine-wide start-up entry names the program.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace device_profile {

struct InstallInputs {
  std::string distro_id;        // os-release ID ("debian")
  std::string distro_version;   // os-release VERSION_ID ("12")
  std::string tz_name;          // "Asia/Shanghai"; empty when unknown
  std::optional<uint64_t> disk_free_bytes;  // for the user, on the system's root
  std::filesystem::path exe_path;
  std::filesystem::path home_dir;
  bool remote_session = false;
  std::optional<std::pair<std::string, std::string>> machine;  // manufacturer, model
  std::optional<bool> machine_autostart;  // a system-wide autostart entry names the program
};
InstallInputs collect_install_inputs();

// "vmware", "virtualbox", "qemu", "parallels", "hyperv", "xen"; nothing for real hardware.
std::optional<std::string> hypervisor_of(const std::string& manufacturer, const std::string& model);

// "system" (a package's folders), "user" (below the home folder) or "other"; never the path.
std::string location_kind(const std::filesystem::path& exe, const std::filesystem::path& home);

// Updates the app state for this run: the build history and the count of version changes.
// Answers the history and the count to report. A state that is not an object is left alone.
struct AppStateReport {
  nlohmann::json history;  // array
  uint32_t version_upgrades = 0;
};
AppStateReport update_app_state(nlohmann::json& state, const std::string& os_build, const std::string& version);

// Adds the facts to `props` (the device profile; its "os_build" is read).
void add_install_facts(nlohmann::json& props, const InstallInputs& in, const nlohmann::json& app_state_report);

// The whole step on the files: reads and rewrites "app-state.json" in the config folder.
void install_facts(nlohmann::json& props);

}  // namespace device_profile
