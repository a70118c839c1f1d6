#include "desktop/virtual_desktop.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "desktop/baseline.h"
#include "platform/fs.h"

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

std::optional<OpenedDesktop> read_opened_desktop() {
  auto path = record_path();
  if (!path) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::exists(*path, ec)) return std::nullopt;
  auto text = platform::read_file(*path);
  if (!text) return std::nullopt;
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("index") || !j.contains("previous")) return std::nullopt;
  if (!j["index"].is_number_unsigned() || !j["previous"].is_number_unsigned()) return std::nullopt;
  return OpenedDesktop{j["index"].get<uint32_t>(), j["previous"].get<uint32_t>()};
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
