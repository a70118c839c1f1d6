/*
 * Builds the program's notifications and hands them to the desktop or to an installed replacement.
 * Both `show_rich` and `show_plain` end in `deliver`, which chooses the target. The two
 * first-start notices check a flag in the settings, store it, and only then show. The logo bytes
 * are carried in the program and also written to a brand folder under the config directory.
 */
#include "notify/notices.h"

#include <mutex>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "logo/icon_pictures.h"
#include "notify/host.h"
#include "notify/texts.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "settings/settings_file.h"

namespace notify {
namespace {

std::mutex& shower_mu() {
  static std::mutex m;
  return m;
}

Shower& shower() {
  static Shower s;
  return s;
}

Status deliver(const platform::Notification& n) {
  // The function is copied under the lock and called after it is released, so a slow shower does
  // not block `set_shower`, and one that calls it does not deadlock.
  Shower s;
  {
    std::lock_guard lock(shower_mu());
    s = shower();
  }
  return s ? s(n) : platform::show_notification(n);
}

std::string_view logo_png() { return logo::icon_png(logo::IconPicture::Default); }

Result<std::filesystem::path> brand_dir() {
  auto base = platform::config_dir();
  if (!base) return Error{fmt::format("取数据目录失败: {}", base.error())};
  return *base / "brand";
}

// A file of the carried size stays; any other is replaced by the carried bytes.
Status ensure_brand_file(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A missing file sets `ec`, so it falls through to the write. Only the size is compared, not the
  // content.
  if (!ec && size == bytes.size()) return kOk;
  return platform::write_file_atomic(path, bytes, 0644);
}

}  // namespace

void set_shower(Shower s) {
  std::lock_guard lock(shower_mu());
  shower() = std::move(s);
}

void ensure_toast_identity() {
  platform::prepare_notifications();
  auto dir = brand_dir();
  // `err` runs through all the steps: an empty one means success so far, and the first failure
  // skips the rest. Everything ends in one warning, so a missing logo never stops start-up.
  Status err = dir ? Status(kOk) : Status(dir.error());
  if (!err) {
    if (auto e = platform::create_dirs(*dir, 0700)) err = fmt::format("创建 brand 目录失败: {}", *e);
  }
  if (!err) {
    if (auto e = ensure_brand_file(*dir / "notify-logo.png", logo_png())) err = fmt::format("写入 logo 失败: {}", *e);
  }
  if (err) spdlog::warn("[通知] 释放通知 logo 失败(忽略): {}", *err);
}

std::optional<std::filesystem::path> brand_logo_path() {
  auto dir = brand_dir();
  if (!dir) return std::nullopt;
  auto path = *dir / "notify-logo.png";
  // The `error_code` overload keeps a failed lookup from throwing; it simply counts as no logo.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

Status show_rich(const RichToast& toast) {
  platform::Notification n;
  n.title = toast.title;
  n.body = toast.body;
  // Picture and logo share one field, so the picture wins. With no picture and `logo` false the
  // field stays empty.
  if (!toast.picture_png.empty()) {
    n.logo_png = toast.picture_png;
  } else if (toast.logo) {
    n.logo_png = std::string(logo_png());
  }
  n.buttons = toast.buttons;
  n.on_action = toast.on_action;
  if (auto err = deliver(n)) return fmt::format("显示富文本通知失败: {}", *err);
  return kOk;
}

Status show_plain(const std::string& title, const std::string& body) {
  platform::Notification n;
  n.title = title;
  n.body = body;
  return deliver(n);
}

void tray_hint(const std::string& title, const std::string& body) {
  if (settings::load_settings().tray_tip_shown) return;
  // Stored first: the hint shows at most once even when showing fails.
  (void)settings::update_settings([](settings::Settings& s) { s.tray_tip_shown = true; });
  RichToast toast;
  toast.title = title;
  toast.body = body;
  // A click on the hint does nothing, but the callback is still set to a callable.
  toast.on_action = [](const std::string&) {};
  if (auto err = show_rich(toast)) {
    spdlog::warn("[托盘提示] 富文本通知失败，回退通知插件: {}", *err);
    // Reached only when the rich form failed. The flag is already stored, so if this fails too the
    // hint is not tried again.
    if (auto plain = show_plain(title, body)) spdlog::warn("[托盘提示] 发送托盘运行提示失败(忽略): {}", *plain);
  }
}

void welcome_card() {
  if (settings::load_settings().welcome_shown) return;
  (void)settings::update_settings([](settings::Settings& s) { s.welcome_shown = true; });
  const WelcomeTexts t = welcome_texts(i18n::effective_language());
  RichToast toast;
  toast.title = std::string(t.title);
  toast.body = std::string(t.body);
  toast.picture_png = std::string(logo_png());
  toast.buttons = {{std::string(t.more), "welcome-more"}, {std::string(t.later), "welcome-later"}};
  toast.on_action = on_welcome_action;
  if (auto err = show_rich(toast)) spdlog::warn("[欢迎] 展示欢迎卡片失败(忽略): {}", *err);
}

void on_welcome_action(const std::string& action_id) {
  // "welcome-more" and the empty id of a click on the card itself both go on to the about pane.
  if (action_id == "welcome-later") return;
  if (auto err = open_settings_at("about")) spdlog::warn("[欢迎] 打开设置窗口失败: {}", *err);
}

}  // namespace notify
