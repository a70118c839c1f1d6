/*
 * Answers questions about the machine from the text files of the kernel and the distribution, a
 * few system calls and the environment. The functions in detail do the parsing and take text or
 * directories as arguments, while the public ones below supply the real paths. Nothing is cached,
 * so each call reads again. An unreadable file counts as an empty one, and the parsers turn that
 * into zero, an empty string or no value.
 */
#include "platform/linux/system_info_linux.h"

#include <sys/utsname.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "platform/fs.h"

namespace fs = std::filesystem;

namespace platform {
namespace detail {
namespace {

// The result points into the argument's memory, so the text must outlive it. Blank input gives an
// empty view.
std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Calls `fn(line)` for every line of `text`.
template <class Fn>
void each_line(std::string_view text, Fn fn) {
  // "a\nb\n" gives two lines, with no empty one after the last newline, while blank lines in
  // between are passed on. fn cannot stop the loop, so a caller that is finished has to ignore the
  // rest itself.
  while (!text.empty()) {
    size_t nl = text.find('\n');
    fn(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

// "key<sep>value" split at the first separator, both sides trimmed.
std::pair<std::string_view, std::string_view> split_kv(std::string_view line, char sep) {
  size_t at = line.find(sep);
  // Without a separator the whole line is the key and the value is empty.
  if (at == std::string_view::npos) return {trim(line), {}};
  return {trim(line.substr(0, at)), trim(line.substr(at + 1))};
}

std::string read_text(const fs::path& path) {
  auto r = read_file(path);
  return r ? *r : std::string();
}

std::optional<unsigned> parse_hex(std::string_view s) {
  s = trim(s);
  // from_chars does not accept the 0x prefix in base 16. "0x10de\n" is trimmed, loses its prefix
  // and gives 4318.
  if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
  unsigned v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  // Leftover characters make the whole text invalid, so "C 03" is not read as 12.
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// os-release values may be quoted with '"' or '\'' and escape with a backslash.
std::string unquote(std::string_view v) {
  // The size test keeps a lone quote from serving as both the opening and the closing one.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // Skips the backslash and keeps the character after it; a backslash at the very end stays.
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

}  // namespace

// Counts a thread per "processor" line and a core per distinct pair of physical id and core id.
// Eight blocks that share four pairs give 8 threads and 4 cores. The physical id belongs to the
// pair because core ids repeat from one socket to the next.
CpuSummary parse_cpuinfo(std::string_view text) {
  CpuSummary out;
  std::set<std::pair<std::string, std::string>> cores;
  bool every_block_has_core = true;
  std::string physical, core;
  bool in_block = false;
  auto end_block = [&] {
    // Several blank lines in a row must not add an empty core.
    if (!in_block) return;
    if (core.empty()) every_block_has_core = false;
    cores.emplace(physical, core);
    physical.clear();
    core.clear();
    in_block = false;
  };
  each_line(text, [&](std::string_view line) {
    if (trim(line).empty()) {
      end_block();
      return;
    }
    auto [key, value] = split_kv(line, ':');
    if (key == "processor") {
      // Closes the previous block even if no blank line came between.
      end_block();
      in_block = true;
      ++out.threads;
    } else if (key == "model name" && out.brand.empty()) {
      out.brand = std::string(value);
    } else if (key == "physical id") {
      physical = std::string(value);
    } else if (key == "core id") {
      core = std::string(value);
    }
  });
  // The last block may end with the text instead of a blank line.
  end_block();
  // If a single block lacks a core id, the pairs cannot be relied on and the threads are counted
  // as cores.
  out.cores = (every_block_has_core && !cores.empty()) ? static_cast<unsigned>(cores.size()) : out.threads;
  return out;
}

uint64_t parse_meminfo_total(std::string_view text) {
  uint64_t total = 0;
  each_line(text, [&](std::string_view line) {
    auto [key, value] = split_kv(line, ':');
    if (key != "MemTotal") return;
    uint64_t kib = 0;
    // Parsing stops at the blank before the unit, so "16384 kB" gives 16384 and a result of
    // 16777216 bytes.
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), kib);
    if (ec == std::errc()) total = kib * 1024;
  });
  return total;
}

OsVersion os_version_from(std::string_view os_release, std::string kernel_release) {
  OsVersion out;
  each_line(os_release, [&](std::string_view line) {
    auto [key, value] = split_kv(line, '=');
    // Keys are compared whole, so PRETTY_NAME does not match. If a key is repeated, the last line
    // wins.
    if (key == "NAME") out.product_name = unquote(value);
    if (key == "VERSION_ID") out.display_version = unquote(value);
  });
  out.build = std::move(kernel_release);
  return out;
}

MachineModel machine_model_from(const fs::path& dmi_dir) {
  auto field = [&](const char* name) { return std::string(trim(read_text(dmi_dir / name))); };
  return MachineModel{field("sys_vendor"), field("product_name"), field("product_family")};
}

std::string pci_device_name(std::string_view pci_ids, unsigned vendor, unsigned device) {
  // Vendor lines start in column 0 ("8086  Intel Corporation"), their devices follow
  // indented by one tab ("\t3e92  UHD Graphics 630"), sub-devices by two.
  std::string vendor_name, device_name;
  bool in_vendor = false;
  bool done = false;
  each_line(pci_ids, [&](std::string_view line) {
    // each_line() runs on to the end of the list, so done makes the remaining lines cheap to pass
    // over.
    if (done || line.empty() || line.front() == '#') return;
    if (line.front() != '\t') {
      // The next vendor line ends the search, as the same device id may occur under another
      // vendor.
      if (in_vendor) {
        done = true;
        return;
      }
      auto id = parse_hex(line.substr(0, 4));
      if (id && *id == vendor && line.size() > 4) {
        in_vendor = true;
        vendor_name = std::string(trim(line.substr(4)));
      }
      return;
    }
    // Leaves out sub-devices, and lines too short for a tab, four digits and some text.
    if (!in_vendor || line.size() < 6 || line[1] == '\t') return;
    auto id = parse_hex(line.substr(1, 4));
    if (id && *id == device) {
      device_name = std::string(trim(line.substr(5)));
      done = true;
    }
  });
  if (vendor_name.empty()) return {};
  // A known vendor with an unknown device still gives the vendor's name; an unknown vendor gives
  // an empty string, which gpus_from_sysfs() replaces with the ids.
  return device_name.empty() ? vendor_name : vendor_name + " " + device_name;
}

std::vector<GpuInfo> gpus_from_sysfs(const fs::path& drm_dir, const fs::path& module_dir, std::string_view pci_ids) {
  std::vector<std::pair<unsigned, GpuInfo>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(drm_dir, ec)) {
    // A bare "card" needs its own length test, because all_of is true for an empty range.
    std::string name = entry.path().filename().string();
    // "card0" is an adapter; "card0-HDMI-A-1" is one of its connectors.
    if (!name.starts_with("card") || name.size() == 4 ||
        !std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    fs::path device = entry.path() / "device";
    auto vendor = parse_hex(read_text(device / "vendor"));
    auto product = parse_hex(read_text(device / "device"));
    if (!vendor || !product) continue;  // not a hardware adapter
    GpuInfo gpu;
    gpu.name = pci_device_name(pci_ids, *vendor, *product);
    if (gpu.name.empty()) {
      char ids[32];
      std::snprintf(ids, sizeof ids, "PCI %04x:%04x", *vendor, *product);
      gpu.name = ids;
    }
    std::error_code lec;
    // The link's last component is the driver's name. If the link cannot be read, the path is
    // empty and the version is not filled in.
    std::string driver = fs::read_symlink(device / "driver", lec).filename().string();
    if (!driver.empty()) {
      std::string version(trim(read_text(module_dir / driver / "version")));
      // Not every module has a version file; without one the name stands alone.
      gpu.driver_version = version.empty() ? driver : driver + " " + version;
    }
    std::string vram(trim(read_text(device / "mem_info_vram_total")));
    uint64_t bytes = 0;
    // Without a readable number vram_mb keeps its initial value. 8589934592 bytes become 8192.
    if (std::from_chars(vram.data(), vram.data() + vram.size(), bytes).ec == std::errc()) {
      gpu.vram_mb = bytes / (1024 * 1024);
    }
    unsigned index = 0;
    std::from_chars(name.data() + 4, name.data() + name.size(), index);
    found.emplace_back(index, std::move(gpu));
  }
  // Directory order is arbitrary. Sorting by number puts card2 before card10, which sorting by
  // name would not.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<GpuInfo> out;
  for (auto& [index, gpu] : found) out.push_back(std::move(gpu));
  return out;
}

// Returns percent, with 96 dpi as 100: 120 gives 125 and 144 gives 150. 0 means that no usable
// Xft.dpi line was found.
unsigned scale_from_xresources(std::string_view resources) {
  unsigned scale = 0;
  each_line(resources, [&](std::string_view line) {
    auto [key, value] = split_kv(line, ':');
    if (key != "Xft.dpi") return;
    double dpi = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), dpi);
    if (ec == std::errc() && dpi > 0) scale = static_cast<unsigned>(std::lround(dpi / 96.0 * 100.0));
  });
  return scale;
}

}  // namespace detail

CpuSummary cpu_summary() { return detail::parse_cpuinfo(detail::read_text("/proc/cpuinfo")); }

uint64_t total_memory_bytes() { return detail::parse_meminfo_total(detail::read_text("/proc/meminfo")); }

std::optional<std::vector<GpuInfo>> gpu_list() {
  std::error_code ec;
  // No value means that the adapters cannot be listed, which differs from an empty list.
  if (!fs::is_directory("/sys/class/drm", ec)) return std::nullopt;
  std::string ids = detail::read_text("/usr/share/misc/pci.ids");
  // Distributions keep the list in one of these two places. With neither, the adapters are named
  // by their ids.
  if (ids.empty()) ids = detail::read_text("/usr/share/hwdata/pci.ids");
  return detail::gpus_from_sysfs("/sys/class/drm", "/sys/module", ids);
}

MachineModel machine_model() { return detail::machine_model_from("/sys/class/dmi/id"); }

std::optional<unsigned> chassis_type() {
  const std::string text(detail::trim(detail::read_text("/sys/class/dmi/id/chassis_type")));
  // At most three digits get through, so stoul can neither fail nor overflow.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return static_cast<unsigned>(std::stoul(text));
}

OsVersion os_version() {
  std::string text = detail::read_text("/etc/os-release");
  if (text.empty()) text = detail::read_text("/usr/lib/os-release");
  utsname u{};
  std::string kernel = uname(&u) == 0 ? std::string(u.release) : std::string();
  return detail::os_version_from(text, kernel);
}

Distribution distribution() {
  Distribution d;
  // The text is a temporary that lives until this call ends; unquote() copies what is kept.
  detail::each_line(detail::read_text("/etc/os-release"), [&](std::string_view line) {
    auto [k, v] = detail::split_kv(line, '=');
    if (k == "ID") d.id = detail::unquote(v);
    if (k == "VERSION_ID") d.version_id = detail::unquote(v);
  });
  return d;
}

std::string timezone_name() {
  // TZ comes before the system files, and a leading colon is dropped: ":Europe/Paris" gives
  // "Europe/Paris".
  if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? tz + 1 : tz;
  const std::string file(detail::trim(detail::read_text("/etc/timezone")));
  if (!file.empty()) return file;
  std::error_code ec;
  const auto target = fs::read_symlink("/etc/localtime", ec).string();
  const auto at = target.find("zoneinfo/");
  // The link's target ".../zoneinfo/Asia/Tokyo" gives "Asia/Tokyo"; 9 is the length of
  // "zoneinfo/". If localtime is not a link, the result is empty.
  return ec || at == std::string::npos ? std::string() : target.substr(at + 9);
}

std::optional<uint64_t> disk_free_bytes(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
  // f_bavail leaves out blocks reserved for the superuser and is counted in units of f_frsize. The
  // cast keeps the product in 64 bits: 2000000 blocks of 4096 bytes exceed 32.
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

bool remote_session() {
  for (const char* var : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"}) {
    // A variable that is set but empty counts as unset.
    if (const char* v = std::getenv(var); v && *v) return true;
  }
  const char* display = std::getenv("DISPLAY");
  return display && *display && *display != ':';  // "host:0" is a display over the network
}

// Looks for either name anywhere in the file names. These are lowercased but the arguments are
// not, so callers must pass lowercase, non-empty names; an empty one is found in any file name. No
// value means that the directory could not be opened.
std::optional<bool> system_autostart_names(const std::string& name, const std::string& former_name) {
  std::error_code ec;
  fs::directory_iterator it("/etc/xdg/autostart", ec);
  if (ec) return std::nullopt;
  for (const auto& e : it) {
    std::string file = e.path().filename().string();
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
    if (file.find(name) != std::string::npos || file.find(former_name) != std::string::npos) return true;
  }
  return false;
}

std::string os_name() { return "linux"; }

std::string architecture() {
  utsname u{};
  return uname(&u) == 0 ? std::string(u.machine) : std::string();
}

// The effective user id counts, so a program started by a normal user but running as root is
// elevated.
bool process_is_elevated() { return geteuid() == 0; }

}  // namespace platform
