/*
 * Shares one lazily made desktop object behind a mutex; callers co-own it, so replacing it never
 * destroys one still in use.
 */
#include "desktop/backend.h"

#include <mutex>

namespace desktop {
namespace {

std::mutex g_mu;
std::shared_ptr<platform::DesktopSettings> g_backend;

}  // namespace

std::shared_ptr<platform::DesktopSettings> backend() {
  std::lock_guard lock(g_mu);
  if (!g_backend) g_backend = platform::make_desktop_settings();
  return g_backend;
}

void use_backend(std::shared_ptr<platform::DesktopSettings> settings) {
  std::lock_guard lock(g_mu);
  g_backend = std::move(settings);
}

}  // namespace desktop
