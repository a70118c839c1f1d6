#include "device_profile/install_facts.h"

#include <algorithm>
#include <limits>

#include "about/build_info.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/system_info.h"

namespace device_profile {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return c < 128 ? std::tolower(c) : c; });
  return s;
}

bool has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

bool under(const std::filesystem::path& p, const std::filesystem::path& dir) {
  if (dir.empty()) return false;
  const auto rel = p.lexically_normal().lexically_relative(dir.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::optional<std::string> hypervisor_of(const std::string& manufacturer, const std::string& model) {
  const std::string m = lower(manufacturer), d = lower(model), j = m + " " + d;
  if (has(j, "vmware")) return "vmware";
  if (has(j, "virtualbox") || has(j, "vbox")) return "virtualbox";
  if (has(j, "qemu") || has(j, "kvm")) return "qemu";
  if (has(j, "parallels")) return "parallels";
  if (has(m, "microsoft") && has(d, "virtual")) return "hyperv";
  if (has(j, "hyper-v") || has(j, "hyperv")) return "hyperv";
  if (has(j, "xen")) return "xen";
  return std::nullopt;
}

std::string location_kind(const std::filesystem::path& exe, const std::filesystem::path& home) {
  if (exe.empty()) return "";
  if (under(exe, "/usr") || under(exe, "/opt")) return "system";
  if (under(exe, home)) return "user";
  return "other";
}

AppStateReport update_app_state(nlohmann::json& state, const std::string& os_build, const std::string& version) {
  AppStateReport r;
  r.history = nlohmann::json::array();
  if (state.is_object() && state.contains("os_build_history") && state["os_build_history"].is_array()) {
    r.history = state["os_build_history"];
  }
  if (!os_build.empty() && (r.history.empty() || !r.history.back().is_string() || r.history.back() != os_build)) {
    r.history.push_back(os_build);
  }
  if (!state.is_object()) {
    r.version_upgrades = 1;
    return r;
  }
  state["os_build_history"] = r.history;
  const auto& last = state.contains("last_version") ? state["last_version"] : nlohmann::json();
  const auto& count = state.contains("version_upgrades") ? state["version_upgrades"] : nlohmann::json();
  uint32_t n = count.is_number_unsigned() && count.get<uint64_t>() <= std::numeric_limits<uint32_t>::max()
                   ? count.get<uint32_t>()
                   : 0;
  if (!(last.is_string() && last == version)) {
    if (n < std::numeric_limits<uint32_t>::max()) ++n;
    state["last_version"] = version;
    state["version_upgrades"] = n;
  }
  r.version_upgrades = n;
  return r;
}

void add_install_facts(nlohmann::json& props, const InstallInputs& in, const nlohmann::json& report) {
  if (!in.distro_id.empty()) props["os_edition_tier"] = in.distro_id;
  if (!in.distro_version.empty()) props["os_edition_version"] = in.distro_version;
  if (!in.tz_name.empty()) props["tz_name"] = in.tz_name;
  if (in.disk_free_bytes) props["disk_free_gb"] = static_cast<uint32_t>(*in.disk_free_bytes >> 30);
  if (auto kind = location_kind(in.exe_path, in.home_dir); !kind.empty()) props["install_location_kind"] = kind;
  props["is_remote_session"] = in.remote_session ? 1 : 0;
  if (in.machine) {
    const auto hv = hypervisor_of(in.machine->first, in.machine->second);
    props["is_vm"] = hv ? 1 : 0;
    if (hv) props["hypervisor"] = *hv;
  }
  const auto setup = props.find("device_setup_region");
  const auto country = props.find("country_region");
  if (setup != props.end() && country != props.end() && setup->is_string() && country->is_string() &&
      !setup->get<std::string>().empty() && !country->get<std::string>().empty()) {
    props["region_mismatch"] = *setup == *country ? 0 : 1;
  }
  if (report.is_object()) {
    if (report.contains("os_build_history") && !report["os_build_history"].empty()) {
      props["os_build_history"] = report["os_build_history"];
    }
    if (report.contains("version_upgrades")) props["version_upgrades"] = report["version_upgrades"];
  }
  if (in.machine_autostart) props["admin_autostart"] = *in.machine_autostart ? 1 : 0;
}

InstallInputs collect_install_inputs() {
  InstallInputs in;
  const auto distro = platform::distribution();
  in.distro_id = distro.id;
  in.distro_version = distro.version_id;
  in.tz_name = platform::timezone_name();
  in.disk_free_bytes = platform::disk_free_bytes("/");
  in.exe_path = platform::executable_path();
  in.home_dir = platform::home_dir();
  in.remote_session = platform::remote_session();
  const auto model = platform::machine_model();
  if (!model.manufacturer.empty() || !model.product_name.empty()) in.machine = {{model.manufacturer, model.product_name}};
  in.machine_autostart = platform::system_autostart_names("vantrix", "corvexa");
  return in;
}

void install_facts(nlohmann::json& props) {
  const InstallInputs in = collect_install_inputs();
  nlohmann::json report = nlohmann::json::object();
  if (auto dir = platform::config_dir()) {
    (void)platform::create_dirs(*dir, 0700);
    const auto file = *dir / "app-state.json";
    nlohmann::json state = nlohmann::json::object();
    if (auto text = platform::read_file(file)) {
      state = nlohmann::json::parse(*text, nullptr, false);
      if (state.is_discarded()) state = nlohmann::json::object();
    }
    const auto build = props.contains("os_build") && props["os_build"].is_string() ? props["os_build"].get<std::string>()
                                                                                   : std::string();
    const auto r = update_app_state(state, build, about::version());
    report = {{"os_build_history", r.history}, {"version_upgrades", r.version_upgrades}};
    (void)platform::write_file_atomic(file, state.dump(), 0600);
  }
  add_install_facts(props, in, report);
}

}  // namespace device_profile
