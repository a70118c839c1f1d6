#include "desktop/virtual_desktop.h"

#include <cstdint>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "desktop/baseline.h"
#include "platform/fs.h"
#include "settings/json_reader.h"

namespace desktop {
namespace {

Result<std::filesystem::path> record_path() {
  auto base = baseline_path();
  if (!base) return base;
  return base->parent_path() / kOpenedDesktopFile;
}

void forget() {
  if (auto path = record_path()) {
    std::error_code ec;
    std::filesystem::remove(*path, ec);
  }
}

}  // namespace

std::optional<OpenedDesktop> decode_opened_desktop(const std::string& text) {
  using settings::json::Node;
  auto root = settings::json::parse(text);
  if (!root || root->kind != Node::Kind::Object) return std::nullopt;
  std::set<std::string> seen;
  std::optional<uint32_t> index, previous;
  for (const auto& [key, value] : root->members) {
    if (!seen.insert(key).second) return std::nullopt;
    std::optional<uint32_t>* slot = key == "index" ? &index : key == "previous" ? &previous : nullptr;
    if (!slot) continue;
    if (value.kind != Node::Kind::Unsigned || value.u > UINT32_MAX) return std::nullopt;
    *slot = static_cast<uint32_t>(value.u);
  }
  if (!index || !previous || *index <= *previous) return std::nullopt;
  return OpenedDesktop{*index, *previous};
}

std::optional<OpenedDesktop> read_opened_desktop() {
  auto path = record_path();
  if (!path) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::exists(*path, ec)) return std::nullopt;
  auto text = platform::read_file(*path);
  if (!text) return std::nullopt;
  return decode_opened_desktop(*text);
}

bool opened_desktop_open(platform::DesktopSettings& desktop) {
  auto opened = read_opened_desktop();
  if (!opened) return false;
  auto now = desktop.virtual_desktops();
  return now && opened->index < now->count;
}

Status open_desktop(platform::DesktopSettings& desktop) {
  auto now = desktop.virtual_desktops();
  if (!now) return "新建虚拟桌面失败: " + now.error();
  const OpenedDesktop opened{now->count, now->current};
  // Recorded first: a crash between the two steps still leaves the desktop to be closed.
  auto path = record_path();
  if (!path) return path.error();
  const nlohmann::json j = {{"index", opened.index}, {"previous", opened.previous}};
  if (auto err = platform::write_file_atomic(*path, j.dump(2))) return "新建虚拟桌面失败: " + *err;
  if (auto err = desktop.set_desktop_count(now->count + 1)) {
    forget();
    return "新建虚拟桌面失败: " + *err;
  }
  if (auto err = desktop.switch_to_desktop(opened.index)) return "切换虚拟桌面失败: " + *err;
  return kOk;
}

Status close_desktop(platform::DesktopSettings& desktop) {
  auto opened = read_opened_desktop();
  if (!opened) return kOk;
  auto now = desktop.virtual_desktops();
  if (!now) return "关闭虚拟桌面失败: " + now.error();
  if (now->current == opened->index && opened->previous < now->count) {
    if (auto err = desktop.switch_to_desktop(opened->previous)) return "关闭虚拟桌面失败: " + *err;
  }
  if (now->count == opened->index + 1) {
    if (auto err = desktop.set_desktop_count(opened->index)) return "关闭虚拟桌面失败: " + *err;
  }
  forget();
  return kOk;
}

}  // namespace desktop
