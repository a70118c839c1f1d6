#include "i18n/tray_hooks.h"

#include <mutex>

namespace i18n {
namespace {

std::mutex& hooks_mutex() {
  static std::mutex m;
  return m;
}

TrayHooks& hooks() {
  static TrayHooks h;
  return h;
}

// Copies the hook out so that it never runs under the lock.
std::function<void()> take(std::function<void()> TrayHooks::*which) {
  std::lock_guard lock(hooks_mutex());
  return hooks().*which;
}

}  // namespace

void set_tray_hooks(TrayHooks h) {
  std::lock_guard lock(hooks_mutex());
  hooks() = std::move(h);
}

void refresh_tray_texts() {
  if (auto f = take(&TrayHooks::refresh_texts)) f();
}

void apply_tray_icon_theme() {
  if (auto f = take(&TrayHooks::apply_icon_theme)) f();
}

}  // namespace i18n
