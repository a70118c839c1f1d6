#include "device_profile/profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/locale.h"

namespace device_profile {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return c < 128 ? std::tolower(c) : c; });
  return s;
}

std::string_view trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

uint64_t vram_of(const nlohmann::json& e) {
  const auto it = e.find("vram_mb");
  return it != e.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

std::string text_of(const nlohmann::json& e, const char* key) {
  const auto it = e.find(key);
  return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The country part of a "language-REGION" locale.
std::string region_of(const std::string& locale) {
  const auto dash = locale.find('-');
  return dash == std::string::npos ? std::string() : locale.substr(dash + 1);
}

}  // namespace

DeviceFacts collect() {
  DeviceFacts f;
  f.cpu = platform::cpu_summary();
  f.memory_bytes = platform::total_memory_bytes();
  f.gpus = platform::gpu_list().value_or(std::vector<platform::GpuInfo>{});
  f.monitors = platform::monitor_summary();
  f.model = platform::machine_model();
  f.chassis_type = platform::chassis_type();
  f.os = platform::os_version();
  f.locale = platform::user_locale_name();
  return f;
}

std::string chassis_class(std::optional<unsigned> t) {
  if (!t) return "";
  switch (*t) {
    case 3: case 4: case 6: case 7: case 15: case 16: case 35: return "desktop";
    case 8: case 9: case 10: case 11: case 12: case 14: case 18: case 21: case 31: return "laptop";
    case 13: return "all_in_one";
    case 30: case 32: return "tablet";
    case 17: case 23: case 28: return "server";
    default: return "other";
  }
}

nlohmann::json gpu_entries(const std::vector<platform::GpuInfo>& gpus) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& g : gpus) {
    const std::string name(trim(g.name));
    if (name.empty()) continue;
    // The driver's release date is not something Linux drivers report.
    list.push_back({{"name", name}, {"vram_mb", g.vram_mb}, {"driver_version", g.driver_version}, {"driver_date", ""}});
  }
  return list;
}

std::string primary_gpu_name(const nlohmann::json& list) {
  if (!list.is_array() || list.empty()) return "";
  const nlohmann::json* chosen = nullptr;
  for (const auto& e : list) {
    const std::string n = lower(text_of(e, "name"));
    if (n.find("nvidia") != std::string::npos || n.find("amd") != std::string::npos ||
        n.find("radeon") != std::string::npos) {
      chosen = &e;
      break;
    }
  }
  if (!chosen) {
    for (const auto& e : list) {
      if (!chosen || vram_of(e) >= vram_of(*chosen)) chosen = &e;
    }
  }
  return text_of(*chosen, "name");
}

nlohmann::json gpu_summary(const nlohmann::json& list) {
  nlohmann::json out = nlohmann::json::object();
  if (!list.is_array() || list.empty()) {
    out["gpu_count"] = 0;
    return out;
  }
  const std::string primary_name = primary_gpu_name(list);
  const nlohmann::json* primary = &list.front();
  for (const auto& e : list) {
    if (e.is_object() && text_of(e, "name") == primary_name) {
      primary = &e;
      break;
    }
  }
  const nlohmann::json* secondary = nullptr;
  for (const auto& e : list) {
    if (text_of(e, "name") != primary_name) {
      secondary = &e;
      break;
    }
  }
  out["gpu_count"] = list.size();
  auto put = [&](const std::string& prefix, const nlohmann::json& e) {
    out[prefix] = text_of(e, "name");
    out[prefix + "_driver"] = text_of(e, "driver_version");
    out[prefix + "_driver_date"] = text_of(e, "driver_date");
    out[prefix + "_vram_mb"] = vram_of(e);
  };
  put("gpu_primary", *primary);
  if (secondary) put("gpu_secondary", *secondary);
  return out;
}

std::optional<uint32_t> resolution_width(std::string_view text) {
  text = trim(text);
  text = trim(text.substr(0, text.find_first_of("xX")));
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

nlohmann::json build(const DeviceFacts& f, const std::string& device_id) {
  const nlohmann::json gpus = gpu_entries(f.gpus);
  const double gib = static_cast<double>(f.memory_bytes) / 1024.0 / 1024.0 / 1024.0;
  nlohmann::json p = {
      {"device_id", device_id},
      {"cpu_brand", std::string(trim(f.cpu.brand))},
      {"cpu_cores", f.cpu.cores ? f.cpu.cores : f.cpu.threads},
      {"cpu_logical", f.cpu.threads},
      {"ram_gb", static_cast<uint64_t>(std::llround(gib))},
      {"gpu_name", primary_gpu_name(gpus)},
      {"gpu_list", gpus},
      {"screen_count", f.monitors.count},
      {"screens", f.monitors.resolutions},
      {"screen_scales", f.monitors.scales},
      {"device_manufacturer", std::string(trim(f.model.manufacturer))},
      {"device_model", std::string(trim(f.model.product_name))},
      {"device_family", std::string(trim(f.model.family))},
      {"chassis_type", chassis_class(f.chassis_type)},
      // Linux has no common name for an NPU; none is reported.
      {"npu", ""},
      {"os_name", f.os.product_name},
      {"os_version", f.os.display_version},
      {"os_build", f.os.build},
      {"display_language", f.locale},
      {"country_region", region_of(f.locale)},
      {"region_format", f.locale},
  };
  const nlohmann::json summary = gpu_summary(gpus);
  for (const auto& [k, v] : summary.items()) p[k] = v;
  return p;
}

}  // namespace device_profile
