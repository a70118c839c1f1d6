#include "tray/tray_handles.h"

#include <atomic>

namespace tray {
namespace {

std::atomic<TrayHandles*> g_handles{nullptr};

}  // namespace

TrayHandles& register_tray_handles() {
  static std::once_flag once;
  // Never freed: the icon's toolkit objects must not be torn down by static destructors
  // after the event loop has gone.
  std::call_once(once, [] { g_handles = new TrayHandles(); });
  return *g_handles;
}

TrayHandles* tray_handles() { return g_handles.load(); }

}  // namespace tray
