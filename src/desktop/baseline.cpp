/*
 * Converts a snapshot of desktop values to JSON and back, and moves it between the desktop and a
 * file. Capture reads the supported parts into memory first and writes the file last, while
 * restore reads the file, puts the parts back and removes it last. Both depend on `read_baseline`,
 * which turns a missing, unreadable or malformed file into the same empty answer.
 */
#include "desktop/baseline.h"

#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/folders.h"
#include "platform/fs.h"
#include "settings/json_reader.h"

namespace desktop {
namespace {

using platform::DesktopPart;
using platform::SavedValues;
using settings::json::Node;

nlohmann::ordered_json values_json(const SavedValues& v) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [k, text] : v) out[k] = text;
  return out;
}

// An object of texts with no repeated key.
std::optional<SavedValues> values_of(const Node& n) {
  if (n.kind != Node::Kind::Object) return std::nullopt;
  SavedValues out;
  for (const auto& [k, v] : n.members) {
    // `emplace` reports false for a name already present, so a repeated name rejects the object
    // instead of one value silently winning.
    if (v.kind != Node::Kind::String || !out.emplace(k, v.text).second) return std::nullopt;
  }
  return out;
}

}  // namespace

std::string encode_baseline(const Baseline& b) {
  nlohmann::ordered_json j;
  j["theme"] = values_json(b.theme);
  j["wallpaper"] = values_json(b.wallpaper);
  j["icons"] = values_json(b.icons);
  // Null and an empty object differ here: null means the panel was not captured, and restore then
  // skips it.
  j["taskbar_autohide"] = b.taskbar_autohide ? values_json(*b.taskbar_autohide) : nlohmann::ordered_json(nullptr);
  return j.dump(2);
}

std::optional<Baseline> decode_baseline(const std::string& text) {
  auto root = settings::json::parse(text);
  if (!root || root->kind != Node::Kind::Object) return std::nullopt;
  std::set<std::string> seen;
  // Optionals tell a part that is missing from one that is present but empty, such as "icons": {};
  // only the first is an error.
  std::optional<SavedValues> theme, wallpaper, icons;
  Baseline b;
  for (const auto& [key, value] : root->members) {
    // Checked before the key is recognised, so even an unknown key makes the record unreadable
    // when it appears twice.
    if (!seen.insert(key).second) return std::nullopt;
    std::optional<SavedValues>* slot = key == "theme" ? &theme : key == "wallpaper" ? &wallpaper : key == "icons" ? &icons : nullptr;
    if (slot) {
      *slot = values_of(value);
      if (!*slot) return std::nullopt;
    } else if (key == "taskbar_autohide" && value.kind != Node::Kind::Null) {
      b.taskbar_autohide = values_of(value);
      if (!b.taskbar_autohide) return std::nullopt;
    }
  }
  if (!theme || !wallpaper || !icons) return std::nullopt;
  b.theme = std::move(*theme);
  b.wallpaper = std::move(*wallpaper);
  b.icons = std::move(*icons);
  return b;
}

Result<std::filesystem::path> baseline_path() {
  auto dir = platform::config_dir();
  if (!dir) return Error{"取数据目录失败: " + dir.error()};
  // `Status` is true on failure and carries the error text, whereas `Result` is true on success;
  // the two checks therefore read in opposite ways.
  if (auto err = platform::create_dirs(*dir)) return Error{"创建数据目录失败: " + *err};
  return *dir / kBaselineFile;
}

std::optional<Baseline> read_baseline() {
  auto path = baseline_path();
  if (!path) return std::nullopt;
  std::error_code ec;
  // With `ec` passed, a failed lookup gives false instead of throwing, and so counts as no
  // baseline.
  if (!std::filesystem::exists(*path, ec)) return std::nullopt;
  auto text = platform::read_file(*path);
  if (!text) return std::nullopt;
  return decode_baseline(*text);
}

Status capture_baseline(platform::DesktopSettings& desktop) {
  if (read_baseline()) return kOk;
  const platform::DesktopCapabilities caps = desktop.capabilities();
  // Parts the desktop lacks keep their defaults: an empty map for the first three, an absent
  // optional for the panel.
  Baseline b;
  // A value that could not be read stops the capture: nothing has been changed yet.
  const auto take = [&](bool has, DesktopPart part, auto& into) -> Status {
    if (!has) return kOk;
    auto saved = desktop.save(part);
    if (!saved) return "读取桌面设置失败: " + saved.error();
    // `into` is either a plain map or an optional one; this assignment fits both, which is why the
    // parameter is `auto&`.
    into = std::move(*saved);
    return kOk;
  };
  if (auto err = take(caps.theme, DesktopPart::theme, b.theme)) return err;
  if (auto err = take(caps.wallpaper, DesktopPart::wallpaper, b.wallpaper)) return err;
  if (auto err = take(caps.icons, DesktopPart::icons, b.icons)) return err;
  if (auto err = take(caps.panel_autohide, DesktopPart::panel_autohide, b.taskbar_autohide)) return err;
  auto path = baseline_path();
  if (!path) return path.error();
  if (auto err = platform::write_file_atomic(*path, encode_baseline(b))) return "写入基线失败: " + *err;
  return kOk;
}

Status restore_baseline(platform::DesktopSettings& desktop) {
  auto b = read_baseline();
  if (!b) return std::string(kNoBaselineText);
  // The first three parts are always handed over, even when empty; only the panel can be left out.
  if (auto err = desktop.put_back(DesktopPart::theme, b->theme)) return err;
  if (auto err = desktop.put_back(DesktopPart::wallpaper, b->wallpaper)) return err;
  if (auto err = desktop.put_back(DesktopPart::icons, b->icons)) return err;
  if (b->taskbar_autohide) {
    if (auto err = desktop.put_back(DesktopPart::panel_autohide, *b->taskbar_autohide)) return err;
  }
  if (auto path = baseline_path()) {
    std::error_code ec;
    std::filesystem::remove(*path, ec);
  }
  return kOk;
}

}  // namespace desktop
